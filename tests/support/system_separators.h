#pragma once

// Expected paths as the product writes them. The tests name places below
// their folders with '/', while the product joins a path's parts with the
// system's separator (base::JoinPath): on Windows every '/' of an expected
// path becomes '\'; on Linux the path stays as it is.

#include <string>

#include "base/code_page.h"
#include "base/path.h"

namespace testing_support {

inline std::string WithSystemSeparators(const std::string& utf8) {
  return base::WideToUtf8(base::WithSystemSeparators(base::Utf8ToWide(utf8)));
}

inline std::wstring WithSystemSeparators(const std::wstring& path) {
  return base::WithSystemSeparators(path);
}

// A test folder (TempDir, MachineDir) joined with a relative name written
// with '/', as the product would write it.
template <typename Dir>
std::wstring SystemWide(const Dir& dir, const std::string& relative = "") {
  return base::WithSystemSeparators(dir.Wide(relative));
}
template <typename Dir>
std::string SystemUtf8(const Dir& dir, const std::string& relative = "") {
  return WithSystemSeparators(dir.Utf8(relative));
}

}  // namespace testing_support
