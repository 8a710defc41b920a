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
using platform::PathPlace;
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

// The root itself and what lies below it are inside; a sibling whose name
// merely begins like the root's is outside, and what does not exist lies
// nowhere.
TEST_F(ContainedFileTest, TellsWhereAPathLies) {
  fs::create_directories(temp_.path() / "root2");
  const struct {
    const char* path;
    PathPlace place;
  } cases[] = {
      {"root", PathPlace::kInside},
      {"root/P1", PathPlace::kInside},
      {"root/P1/kept.txt", PathPlace::kInside},
      {"root/P1/..", PathPlace::kInside},
      {"root/../outside", PathPlace::kOutside},
      {"root/../outside/secret.txt", PathPlace::kOutside},
      {"outside", PathPlace::kOutside},
      {"root2", PathPlace::kOutside},
      {"root/missing", PathPlace::kUnresolved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string target;
    EXPECT_EQ(platform::LocatePath(temp_.Utf8("root"), temp_.Utf8(c.path), &target), c.place);
    // Only a place outside is named.
    EXPECT_EQ(target.empty(), c.place != PathPlace::kOutside) << target;
  }
}

}  // namespace
