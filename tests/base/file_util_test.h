#pragma once

// A temporary folder with two files and a folder, for the tests of paths.

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace file_util_test {

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.path() / "a.b.txt", "abc");
    WriteFile(dir_.path() / "other.txt", "abc");
    fs::create_directory(dir_.path() / "sub");
  }

  TempDir dir_;
};

}  // namespace file_util_test
