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

}  // namespace testing_support
