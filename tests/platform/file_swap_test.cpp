#include "platform/file_swap.h"

#include <memory>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileSwapTest, ExchangeTradesTheNamesAndLeavesNothingElse) {
  TempDir dir;
  WriteFile(dir.path() / "a.dbf", "old table");
  WriteFile(dir.path() / "b.dbf", "new table, longer");

  std::string error;
  ASSERT_TRUE(platform::ExchangeFiles(dir.Utf8("a.dbf"), dir.Utf8("b.dbf"), &error)) << error;
  EXPECT_EQ("new table, longer", ReadFile(dir.path() / "a.dbf"));
  EXPECT_EQ("old table", ReadFile(dir.path() / "b.dbf"));
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

TEST(FileSwapTest, ExchangeWithAMissingFileFailsAndChangesNothing) {
  TempDir dir;
  WriteFile(dir.path() / "a.dbf", "only");

  for (const auto& names : {std::make_pair("a.dbf", "none.dbf"), std::make_pair("none.dbf", "a.dbf")}) {
    std::string error;
    EXPECT_FALSE(platform::ExchangeFiles(dir.Utf8(names.first), dir.Utf8(names.second), &error));
    EXPECT_NE(std::string::npos, error.find("cannot exchange")) << error;
    EXPECT_EQ("only", ReadFile(dir.path() / "a.dbf"));
    EXPECT_FALSE(fs::exists(dir.path() / "none.dbf"));
  }
}

TEST(FileSwapTest, RenameWithoutReplacingTakesAFreeNameOnly) {
  TempDir dir;
  WriteFile(dir.path() / "from.dbf", "moved");
  WriteFile(dir.path() / "taken.dbf", "kept");

  std::string error;
  EXPECT_FALSE(platform::RenameWithoutReplacing(dir.Utf8("from.dbf"), dir.Utf8("taken.dbf"), &error));
  EXPECT_NE(std::string::npos, error.find("cannot rename")) << error;
  EXPECT_EQ("kept", ReadFile(dir.path() / "taken.dbf"));
  EXPECT_EQ("moved", ReadFile(dir.path() / "from.dbf"));

  ASSERT_TRUE(platform::RenameWithoutReplacing(dir.Utf8("from.dbf"), dir.Utf8("free.dbf"), &error)) << error;
  EXPECT_EQ("moved", ReadFile(dir.path() / "free.dbf"));
  EXPECT_FALSE(fs::exists(dir.path() / "from.dbf"));
}

// A progress record is read without the table's lock, and Windows replaces
// no file that is open: the replacement waits for the reader to let go.
TEST(FileSwapTest, RenameReplacingWaitsForAReaderOfTheReplacedFile) {
  TempDir dir;
  WriteFile(dir.path() / "record.new", "new");
  WriteFile(dir.path() / "record", "old");
  auto reader = std::make_unique<fs::ifstream>(dir.path() / "record");
  ASSERT_TRUE(reader->is_open());
  platform::SetReplaceWaitHook([&](const std::string&) { reader.reset(); });

  std::string error;
  const bool moved = platform::RenameReplacing(dir.Utf8("record.new"), dir.Utf8("record"), &error);
  platform::SetReplaceWaitHook(nullptr);
  ASSERT_TRUE(moved) << error;
  EXPECT_EQ("new", ReadFile(dir.path() / "record"));
  EXPECT_FALSE(fs::exists(dir.path() / "record.new"));
}

TEST(FileSwapTest, RenameReplacingFromNothingFailsAndKeepsTheFile) {
  TempDir dir;
  WriteFile(dir.path() / "record", "old");

  std::string error;
  EXPECT_FALSE(platform::RenameReplacing(dir.Utf8("none"), dir.Utf8("record"), &error));
  EXPECT_NE(std::string::npos, error.find("cannot rename")) << error;
  EXPECT_EQ("old", ReadFile(dir.path() / "record"));
}

TEST(FileSwapTest, SyncToDiskTakesFilesAndFolders) {
  TempDir dir;
  WriteFile(dir.path() / "sub" / "f.txt", "x");

  std::string error;
  EXPECT_TRUE(platform::SyncToDisk(dir.Utf8("sub/f.txt"), &error)) << error;
  EXPECT_TRUE(platform::SyncToDisk(dir.Utf8("sub"), &error)) << error;
  EXPECT_FALSE(platform::SyncToDisk(dir.Utf8("none"), &error));
  EXPECT_NE(std::string::npos, error.find("cannot open")) << error;
}

}  // namespace
