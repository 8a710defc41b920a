#pragma once

// The fixture of the contained reads' tests: an archive folder "root" with
// one patient folder, and a folder "outside" beside it.

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/contained_file.h"
#include "support/temp_dir.h"

namespace contained_file_test {

namespace fs = boost::filesystem;
using platform::ContainedRead;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr size_t kBound = 64;

// An archive folder "root" with one patient folder, and a folder "outside"
// beside it that the archive's links may point into.
class ContainedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_.path() / "root/P1");
    WriteFile(temp_.path() / "outside/secret.txt", "secret");
    WriteFile(temp_.path() / "root/P1/kept.txt", "kept");
  }

  ContainedRead Read(const std::string& relative) {
    content_.clear();
    error_.clear();
    return platform::ReadContainedFile(temp_.Utf8("root"), temp_.Utf8("root/" + relative), kBound,
                                       &content_, &error_);
  }

  TempDir temp_;
  std::string content_;
  std::string error_;
};

}  // namespace contained_file_test
