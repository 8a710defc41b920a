#pragma once

// Runs a program as a child process the way a person or a script would: its
// own environment (this process's, with some variables set or removed), its
// standard input from a given text, its output streams captured or kept in
// files, its exit value read. Children are started directly, never through
// a shell.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ChildRun {
  std::vector<std::string> arguments;  // the program path first, UTF-8
  // Changes to the inherited environment: "NAME=value" sets a variable,
  // "NAME" alone removes it.
  std::vector<std::string> environment;
  std::string input;  // standard input, then its end
  // Where standard output and error go; empty: captured (RunChild) or
  // dropped (StartChild).
  std::string out_file;
  std::string err_file;
  std::string working_dir;  // empty: this process's
  // Linux only, where the system offers them: a pseudo-terminal fed
  // `input`, the working folder removed by the child before it starts, and
  // no file allowed to grow past `max_file_bytes` (0: no limit).
  bool input_is_terminal = false;
  bool remove_working_dir = false;
  long max_file_bytes = 0;
};

struct ChildResult {
  std::string out;
  // Standard output byte for byte, the Windows C runtime's "\r\n" included:
  // for output that holds no line end of the program's own.
  std::string out_as_written;
  std::string err;
  int exit_code = -1;  // the exit value as the parent sees it
  bool exited = false;
  int signal = 0;  // the signal that ended it, when it did not exit (Linux)
};

// A child of StartChild, until WaitChild collects it; 0 when none started.
using ChildId = intptr_t;

// Starts the child, waits for it and returns what it wrote (the "\r\n"
// of the Windows C runtime's text mode read back as "\n"). Fails the
// calling test when the child cannot be started.
ChildResult RunChild(const ChildRun& run);

// Starts the child without waiting (its output only in the run's files).
ChildId StartChild(const ChildRun& run);
// Waits for a child of StartChild; `out` and `err` stay empty.
ChildResult WaitChild(ChildId child);

}  // namespace testing_support
