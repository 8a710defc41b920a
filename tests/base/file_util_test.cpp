#include "base/file_util.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util_test.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using file_util_test::FileUtilTest;

TEST_F(FileUtilTest, PathExistsAndIsDirectory) {
  const struct {
    std::string name;
    bool exists;
    bool is_directory;
  } cases[] = {
      {"a.b.txt", true, false},
      {"sub", true, true},
      {"none", false, false},
      {"none/deeper", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.exists, base::PathExists(dir_.Wide(c.name))) << c.name;
    EXPECT_EQ(c.exists, base::PathExists(dir_.Utf8(c.name))) << c.name;
    EXPECT_EQ(c.is_directory, base::IsDirectory(dir_.Wide(c.name))) << c.name;
  }
  WriteFile(dir_.path() / "\xC3\xA9t\xC3\xA9.txt", "x");
  EXPECT_TRUE(base::PathExists(dir_.Wide("\xC3\xA9t\xC3\xA9.txt")));
}

TEST_F(FileUtilTest, IsSamePath) {
  fs::create_hard_link(dir_.path() / "a.b.txt", dir_.path() / "hard.txt");
  EXPECT_TRUE(base::IsSamePath(dir_.Wide("a.b.txt"), dir_.Wide("hard.txt")));
  EXPECT_TRUE(base::IsSamePath(dir_.Wide("a.b.txt"), dir_.Wide("sub/../a.b.txt")));
  EXPECT_TRUE(base::IsSamePath(dir_.Wide("sub"), dir_.Wide("sub/")));
  EXPECT_FALSE(base::IsSamePath(dir_.Wide("a.b.txt"), dir_.Wide("other.txt")));  // same size and bytes
  EXPECT_FALSE(base::IsSamePath(dir_.Wide("a.b.txt"), dir_.Wide("none")));
  EXPECT_FALSE(base::IsSamePath(dir_.Wide("none"), dir_.Wide("none")));
}

TEST_F(FileUtilTest, CanOpenPath) {
  for (const char* name : {"a.b.txt", "sub"}) {
    EXPECT_TRUE(base::IsPathReadable(dir_.Wide(name))) << name;
    EXPECT_TRUE(base::IsPathWritable(dir_.Wide(name))) << name;
    EXPECT_TRUE(base::IsPathWritable(dir_.Utf8(name))) << name;
    EXPECT_TRUE(base::CanOpenPath(dir_.Wide(name), base::kGenericRead | base::kGenericWrite)) << name;
  }
  EXPECT_FALSE(base::IsPathReadable(dir_.Wide("none")));
  EXPECT_FALSE(base::IsPathWritable(dir_.Wide("none")));
  EXPECT_EQ("abc", testing_support::ReadFile(dir_.path() / "a.b.txt"));
}

TEST_F(FileUtilTest, FileNameAndStemOnlyForRegularFiles) {
  EXPECT_EQ(L"a.b.txt", base::GetFileName(dir_.Wide("a.b.txt")));
  EXPECT_EQ(L"a.b", base::GetFileStem(dir_.Wide("a.b.txt")));
  for (const char* name : {"sub", "none"}) {
    EXPECT_EQ(L"", base::GetFileName(dir_.Wide(name))) << name;
    EXPECT_EQ(L"", base::GetFileStem(dir_.Wide(name))) << name;
  }
}

TEST_F(FileUtilTest, CurrentDir) {
  std::wstring before = base::GetCurrentDir();
  ASSERT_TRUE(base::SetCurrentDir(dir_.Wide("sub")));
  EXPECT_EQ(base::Utf8ToWide(fs::canonical(dir_.path() / "sub").make_preferred().string()), base::GetCurrentDir());
  EXPECT_FALSE(base::SetCurrentDir(dir_.Wide("none")));
  EXPECT_FALSE(base::SetCurrentDir(dir_.Wide("a.b.txt")));
  ASSERT_TRUE(base::SetCurrentDir(before));
  EXPECT_EQ(before, base::GetCurrentDir());
}

TEST_F(FileUtilTest, DiskSpace) {
  float total = 0, free = 0, percent = -1;
  ASSERT_TRUE(base::GetDiskSpace(dir_.Wide(), total, free));
  EXPECT_GT(total, 0);
  EXPECT_LE(free, total);
  ASSERT_TRUE(base::GetDiskUsagePercent(dir_.Wide(), percent));
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 100);

  float untouched_total = 7, untouched_free = 8, untouched_percent = 9;
  EXPECT_FALSE(base::GetDiskSpace(dir_.Wide("none"), untouched_total, untouched_free));
  EXPECT_FALSE(base::GetDiskUsagePercent(dir_.Wide("none"), untouched_percent));
  EXPECT_EQ(7, untouched_total);
  EXPECT_EQ(8, untouched_free);
  EXPECT_EQ(9, untouched_percent);
}

TEST_F(FileUtilTest, DiskUsageOfAVolumeWithoutBlocksIsNoNumber) {
  float total = -1, free = -1, percent = 9;
  if (!base::GetDiskSpace(L"/proc", total, free) || total != 0) GTEST_SKIP() << "/proc has blocks here";
  EXPECT_FALSE(base::GetDiskUsagePercent(L"/proc", percent));
  EXPECT_EQ(9, percent);
}

}  // namespace
