// On Windows the item goes to the system's recycle bin, where it can be
// restored: the bin holds one more item afterwards (other programs may add
// theirs at the same time, never take ours).

#include "platform/recycle_bin.h"

#include <windows.h>
#include <shellapi.h>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// The items in the bins of every drive; -1 when the shell cannot tell.
long long ItemsInTheBin() {
  SHQUERYRBINFO info = {};
  info.cbSize = sizeof(info);
  return SUCCEEDED(SHQueryRecycleBinW(nullptr, &info)) ? info.i64NumItems : -1;
}

TEST(RecycleBinWin32Test, TheItemCanBeFoundInTheBin) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.path() / "kept for restoring.txt", "x");
  const long long before = ItemsInTheBin();
  if (before < 0) GTEST_SKIP() << "the shell cannot count the recycle bin's items";
  std::string error;
  ASSERT_TRUE(platform::MoveToRecycleBin(dir.Utf8("kept for restoring.txt"), &error)) << error;
  EXPECT_FALSE(boost::filesystem::exists(dir.path() / "kept for restoring.txt"));
  EXPECT_GT(ItemsInTheBin(), before);
}

}  // namespace
