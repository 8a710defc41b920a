// Paths through links, fifos and rights set with chmod, which only Linux
// lets a test make.

#include "base/file_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util_test.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using FileUtilPosixTest = file_util_test::FileUtilTest;

TEST_F(FileUtilPosixTest, ADanglingLinkDoesNotExist) {
  fs::create_symlink(dir_.path() / "gone", dir_.path() / "dangling");
  EXPECT_FALSE(base::PathExists(dir_.Wide("dangling")));
  EXPECT_FALSE(base::PathExists(dir_.Utf8("dangling")));
  EXPECT_FALSE(base::IsDirectory(dir_.Wide("dangling")));
}

TEST_F(FileUtilPosixTest, AFileWithoutWriteRightsIsReadableOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ::chmod(dir_.Utf8("a.b.txt").c_str(), 0444);
  EXPECT_TRUE(base::IsPathReadable(dir_.Wide("a.b.txt")));
  EXPECT_FALSE(base::IsPathWritable(dir_.Wide("a.b.txt")));
}

TEST_F(FileUtilPosixTest, GetExeDir) {
  std::wstring exe_dir = base::GetExeDir();
  EXPECT_EQ(base::Utf8ToWide(fs::read_symlink("/proc/self/exe").parent_path().string()), exe_dir);
  EXPECT_TRUE(base::PathExists(exe_dir + L"/base_tests"));
}

}  // namespace
