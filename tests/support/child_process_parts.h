#pragma once

// What RunChild and StartChild share between the systems.

#include <string>
#include <vector>

namespace testing_support {

// `ignore_case`: names that differ only in letter case are one variable,
// as on Windows.
// The environment a child gets: the inherited entries ("NAME=value") with
// the run's changes applied.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& inherited,
                                          const std::vector<std::string>& changes, bool ignore_case);

// A child's output as the program wrote it: on Windows the C runtime's
// text mode wrote each "\n" as "\r\n", which this undoes exactly.
std::string AsWritten(const std::string& output);

}  // namespace testing_support
