#pragma once

// The environment a child of RunChild or StartChild gets: the inherited
// entries ("NAME=value") with the run's changes applied.

#include <string>
#include <vector>

namespace testing_support {

// `ignore_case`: names that differ only in letter case are one variable,
// as on Windows.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& inherited,
                                          const std::vector<std::string>& changes, bool ignore_case);

}  // namespace testing_support
