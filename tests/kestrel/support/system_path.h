#pragma once

// Paths as the program writes them, with the system's separator between
// every two parts. The test folders keep the '/' of the relative names they
// are given, which on Windows leaves a path of mixed separators that the
// program never produces; expected paths are built here instead.

#include <string>

#include "base/code_page.h"
#include "base/path.h"

namespace testing_support {

inline std::string SystemSeparated(const std::string& path) {
  return base::WideToUtf8(base::WithSystemSeparators(base::Utf8ToWide(path)));
}

// A test folder (TempDir, MachineDir) joined with a relative name written
// with '/'.
template <typename Dir>
std::wstring SystemWide(const Dir& dir, const std::string& relative = "") {
  return base::WithSystemSeparators(dir.Wide(relative));
}
template <typename Dir>
std::string SystemUtf8(const Dir& dir, const std::string& relative = "") {
  return SystemSeparated(dir.Utf8(relative));
}

}  // namespace testing_support
