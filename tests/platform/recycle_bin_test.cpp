// Sending to the recycle bin, as the callers see it in both builds: the
// item leaves its place, and a missing one is a failure with its reason.
// On Linux the bin is a trash of the test's own (XDG_DATA_HOME); under Wine
// it is the bin of the Wine prefix.

#include "platform/recycle_bin.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(RecycleBinTest, FoldersAndFilesLeaveTheirPlace) {
  TempDir dir;
  testing_support::ScopedEnv data_home("XDG_DATA_HOME", dir.Utf8("home"));
  WriteFile(dir.path() / "a/M1/photo.jpg", "jpg");
  WriteFile(dir.path() / "b/note.txt", "file");
  for (const char* item : {"a/M1", "b/note.txt"}) {
    std::string error;
    EXPECT_TRUE(platform::MoveToRecycleBin(dir.Utf8(item), &error)) << item << ": " << error;
    EXPECT_FALSE(fs::exists(dir.path() / item)) << item;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "a"));
}

TEST(RecycleBinTest, AMissingPathIsAFailureWithItsReason) {
  TempDir dir;
  testing_support::ScopedEnv data_home("XDG_DATA_HOME", dir.Utf8("home"));
  std::string error;
  EXPECT_FALSE(platform::MoveToRecycleBin(dir.Utf8("missing"), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
