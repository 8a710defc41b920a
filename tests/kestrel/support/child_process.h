#pragma once

// Runs a program as a child process the way a person or a script would: its
// standard input from a given text (or a terminal), its output streams
// captured, its exit value read. The child inherits this process's
// environment, so a ScopedEnv set beforehand reaches it.

#include <string>
#include <vector>

namespace testing_support {

struct ChildRun {
  std::vector<std::string> arguments;  // the program path first
  std::string input;                   // standard input, then its end
  bool input_is_terminal = false;      // a pseudo-terminal fed `input`
  std::string working_dir;             // empty: this process's
  bool remove_working_dir = false;     // removed by the child before it starts
};

struct ChildResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // the exit value as the parent sees it (0..255)
  bool exited = false;
  int signal = 0;  // the signal that ended it, when it did not exit
};

// Starts the child, waits for it and returns what it wrote. Fails the
// calling test when the child cannot be started.
ChildResult RunChild(const ChildRun& run);

}  // namespace testing_support
