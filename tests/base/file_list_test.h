#pragma once

// A temporary folder of journal files and others, some in a subfolder,
// for the tests of listings.

#include <algorithm>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace file_list_test {

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"a.jrn", "b.JRN", "c.txt", "noext", "sub/d.Jrn", "sub/e.txt"}) {
      WriteFile(dir_.path() / file, "x");
    }
    fs::create_directories(dir_.path() / "folder.jrn");
  }

  // Names below the temporary folder with '/' between their parts, sorted,
  // since the listing keeps the platform's order and separator.
  std::vector<std::wstring> Relative(std::vector<std::wstring> paths) {
    std::wstring prefix = dir_.Wide() + platform::kPathSeparator;
    for (std::wstring& path : paths) {
      EXPECT_EQ(0u, path.find(prefix));
      path.erase(0, prefix.size());
      std::replace(path.begin(), path.end(), platform::kPathSeparator, L'/');
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  TempDir dir_;
};

}  // namespace file_list_test
