// The recycle bin stand-in: the freedesktop.org trash of the user.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "platform/recycle_bin.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(RecycleBin, MovesFoldersAndFilesWithTheirRecords) {
  testing_support::TempDir dir;
  // XDG_DATA_HOME points into the temp folder, so the trash is dir/home/Trash.
  testing_support::ScopedEnv data_home("XDG_DATA_HOME", dir.Utf8("home"));
  WriteFile(dir.path() / "a" / "M1" / "photo.jpg", "jpg");
  WriteFile(dir.path() / "b" / "M1", "file");
  std::string error;
  ASSERT_TRUE(platform::MoveToRecycleBin(dir.Utf8("a/M1"), &error)) << error;
  ASSERT_TRUE(platform::MoveToRecycleBin(dir.Utf8("b/M1"), &error)) << error;
  EXPECT_FALSE(boost::filesystem::exists(dir.path() / "a" / "M1"));
  EXPECT_FALSE(boost::filesystem::exists(dir.path() / "b" / "M1"));
  EXPECT_EQ(ReadFile(dir.path() / "home/Trash/files/M1/photo.jpg"), "jpg");
  // Both items are named M1. The first takes files/M1, so the second gets the name M1.2, and its
  // record is named after it.
  EXPECT_EQ(ReadFile(dir.path() / "home/Trash/files/M1.2"), "file");
  const std::string info = ReadFile(dir.path() / "home/Trash/info/M1.2.trashinfo");
  // rfind from position 0 can only match at the start, so this checks that the record begins with
  // the header and the item's original path.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir.Utf8("b/M1") + "\nDeletionDate=", 0), 0u)
      << info;
}

TEST(RecycleBin, AMissingPathIsAFailureThatLeavesNoRecord) {
  testing_support::TempDir dir;
  testing_support::ScopedEnv data_home("XDG_DATA_HOME", dir.Utf8("home"));
  std::string error;
  EXPECT_FALSE(platform::MoveToRecycleBin(dir.Utf8("missing"), &error));
  EXPECT_FALSE(error.empty());
  // An item that was not moved leaves no record.
  EXPECT_FALSE(boost::filesystem::exists(dir.path() / "home/Trash/info/missing.trashinfo"));
}

TEST(RecycleBin, NamesThatNeedEscapingAreRecorded) {
  testing_support::TempDir dir;
  testing_support::ScopedEnv data_home("XDG_DATA_HOME", dir.Utf8("home"));
  WriteFile(dir.path() / "with space%" / "x", "x");
  std::string error;
  ASSERT_TRUE(platform::MoveToRecycleBin(dir.Utf8("with space%"), &error)) << error;
  const std::string info = ReadFile(dir.path() / "home/Trash/info/with space%.trashinfo");
  // In the record's Path the space is written as %20 and the percent sign as %25. The record's
  // file name keeps the name unescaped.
  EXPECT_NE(info.find("with%20space%25\n"), std::string::npos) << info;
}

}  // namespace
