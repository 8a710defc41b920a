// Windows' own way of replacing a file: it refuses while another holds the
// file open, and the replacement waits only so long for that.

#include "platform/file_swap.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileSwapWin32Test, AFileHeldOpenForGoodIsNotReplaced) {
  TempDir dir;
  WriteFile(dir.path() / "record.new", "new");
  WriteFile(dir.path() / "record", "old");
  fs::ifstream reader(dir.path() / "record");
  ASSERT_TRUE(reader.is_open());
  int waits = 0;
  platform::SetReplaceWaitHook([&](const std::string&) { ++waits; });

  std::string error;
  const bool moved = platform::RenameReplacing(dir.Utf8("record.new"), dir.Utf8("record"), &error);
  platform::SetReplaceWaitHook(nullptr);
  EXPECT_FALSE(moved);
  EXPECT_GT(waits, 0);
  EXPECT_NE(std::string::npos, error.find("cannot rename")) << error;
  reader.close();
  EXPECT_EQ("old", ReadFile(dir.path() / "record"));
  EXPECT_EQ("new", ReadFile(dir.path() / "record.new"));
}

}  // namespace
