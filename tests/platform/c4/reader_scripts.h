#pragma once

// Runs the small scripts through which other xBase programs (python3-dbf,
// python3-dbfread, Perl's XBase::Index) read and write tables for the
// tests. A script exits with 3 when its module is missing.

#include <string>
#include <vector>

namespace c4_test {

// The scripts exit with 3 when their module is missing; a shell exits
// with 127 when the interpreter is.
constexpr int kModuleMissing = 3;
constexpr int kCommandMissing = 127;

struct Output {
  int status = -1;
  std::vector<std::string> lines;
};

// The path of a script beside the xBase layer's tests.
std::string ScriptPath(const std::string& name);

// Runs a shell command, standard error with standard output.
Output Run(const std::string& command);
// Runs a Python or Perl script (full path) with its arguments, each
// already quoted where needed.
Output Python(const std::string& script_path, const std::string& arguments);
Output Perl(const std::string& script_path, const std::string& arguments);

std::string Quoted(const std::string& text);
std::string Hex(const std::string& bytes);
// The lines without a last empty one.
std::vector<std::string> WithoutEmptyLast(std::vector<std::string> lines);

}  // namespace c4_test

#define SKIP_WITHOUT_READER(output)                                                          \
  if ((output).status == c4_test::kModuleMissing ||                                          \
      (output).status == c4_test::kCommandMissing) {                                         \
    GTEST_SKIP() << "reader not installed (scripts/setup.sh installs it)";                   \
  }
