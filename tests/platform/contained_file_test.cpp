// Reading a file of the archive whole, within a bound, and only from inside
// it, in both builds; the links, fifos and devices a hostile server may hold
// are in contained_file_posix_test.cpp.

#include "platform/contained_file.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/contained_file_test.h"

namespace {

namespace fs = boost::filesystem;
using contained_file_test::ContainedFileTest;
using contained_file_test::kBound;
using platform::ContainedRead;
using testing_support::WriteFile;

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

// Where a path leads: outside only when its place is not below the root;
// a path that leads nowhere is not outside.
TEST_F(ContainedFileTest, TellsWhetherAPathLeadsOutside) {
  const std::string root = temp_.Utf8("root");
  std::string target;
  for (const char* inside : {"", "P1", "P1/kept.txt", "P1/missing"}) {
    SCOPED_TRACE(inside);
    EXPECT_FALSE(platform::LeadsOutside(root, temp_.Utf8(std::string("root/") + inside), &target));
    EXPECT_EQ(target, "");
  }
  EXPECT_TRUE(platform::LeadsOutside(root, temp_.Utf8("root/../outside/secret.txt"), &target));
  EXPECT_NE(target.find("secret.txt"), std::string::npos) << target;
}

}  // namespace
