/*
 * Checks the three outcomes of WriteNewFile: kCreated writes the whole content, kExists leaves
 * whatever holds the path untouched, and kFailed leaves no file behind. Names lists a folder's
 * entries so each test can show that nothing extra remains.
 */
#include "platform/new_file.h"

#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using platform::NewFileResult;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(NewFileTest, CreatesTheWholeFileAndNothingElse) {
  testing_support::TempDir temp;
  std::string error;
  EXPECT_EQ(platform::WriteNewFile(temp.Utf8("uid.txt"), "abc", &error), NewFileResult::kCreated)
      << error;
  EXPECT_EQ(testing_support::ReadFile(temp.path() / "uid.txt"), "abc");
  // The folder holds this one name only, so no helper file was left beside it.
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"uid.txt"});
  // An ordinary file: its own link only.
  EXPECT_EQ(fs::hard_link_count(temp.path() / "uid.txt"), 1u);
}

TEST(NewFileTest, NeverReplacesWhatHasThePath) {
  testing_support::TempDir temp;
  testing_support::WriteFile(temp.path() / "file", "old");
  fs::create_directory(temp.path() / "folder");
  std::vector<std::string> names = {"file", "folder"};
  // A link to nowhere, where the system lets the test make links.
  boost::system::error_code ec;
  // Given an error code, a failed link creation does not throw; the dangling case is then simply
  // left out.
  fs::create_symlink(temp.path() / "nowhere", temp.path() / "dangling", ec);
  if (!ec && fs::is_symlink(temp.path() / "dangling")) names.push_back("dangling");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::WriteNewFile(temp.Utf8(name), "new"), NewFileResult::kExists);
  }
  EXPECT_EQ(testing_support::ReadFile(temp.path() / "file"), "old");
  // The dangling link was not followed: writing through it would have created "nowhere".
  EXPECT_FALSE(fs::exists(temp.path() / "nowhere"));
  // There are exactly as many entries as the test made, so no call added a file.
  EXPECT_EQ(Names(temp.path()).size(), names.size());
}

TEST(NewFileTest, FailureLeavesNothing) {
  testing_support::TempDir temp;
  testing_support::WriteFile(temp.path() / "file", "x");
  // One path whose parent folder does not exist, and one whose parent is a file.
  for (const char* path : {"missing/uid.txt", "file/uid.txt"}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_EQ(platform::WriteNewFile(temp.Utf8(path), "abc", &error), NewFileResult::kFailed);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"file"});
}

}  // namespace
