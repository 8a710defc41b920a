// Reading a file of the archive whole, within a bound, and only from inside
// it, in both builds; the links, fifos and devices a hostile server may hold
// are in contained_file_posix_test.cpp.

#include "platform/contained_file.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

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

TEST_F(ContainedFileTest, ReadsARegularFileInsideWholeUpToTheBound) {
  ASSERT_EQ(Read("P1/kept.txt"), ContainedRead::kRead);
  EXPECT_EQ(content_, "kept");
  WriteFile(temp_.path() / "root/P1/full.txt", std::string(kBound, 'x'));
  ASSERT_EQ(Read("P1/full.txt"), ContainedRead::kRead);
  EXPECT_EQ(content_.size(), kBound);
  WriteFile(temp_.path() / "root/P1/empty.txt", "");
  ASSERT_EQ(Read("P1/empty.txt"), ContainedRead::kRead);
  EXPECT_EQ(content_, "");
}

TEST_F(ContainedFileTest, RefusesFoldersLargeFilesAndWhatIsMissing) {
  WriteFile(temp_.path() / "root/P1/huge.txt", std::string(kBound + 1, 'x'));
  fs::create_directory(temp_.path() / "root/P1/folder");
  const struct {
    const char* name;
    ContainedRead result;
  } cases[] = {
      {"P1/folder", ContainedRead::kNotRegular},
      {"P1/huge.txt", ContainedRead::kTooLarge},
      {"P1/missing", ContainedRead::kUnreadable},
      {"../outside/secret.txt", ContainedRead::kOutside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.name), c.result);
    EXPECT_EQ(content_, "");
    EXPECT_FALSE(error_.empty());
  }
}

}  // namespace
