#pragma once

// A program run as a child of the benchmark, measured from its start to the
// end of the wait that collects it.

#include <string>
#include <vector>

namespace kestrel_bench {

struct ChildRun {
  bool exited = false;  // ended by an exit, with `exit_code`
  int exit_code = 0;
  double seconds = 0;   // wall time, start to collection
  // The peak resident set (wait4's ru_maxrss): the largest of the child's
  // own and those of the programs it started and waited for.
  long peak_rss_kb = 0;
};

// Runs `argv` (argv[0] the program's path) with the benchmark's environment
// and current folder, standard input from /dev/null (so never a terminal)
// and standard output and error appended to `output_file`. Throws
// std::runtime_error when the child cannot be started.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& output_file);

}  // namespace kestrel_bench
