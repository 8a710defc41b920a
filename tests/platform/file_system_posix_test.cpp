// The file-system services against what only Linux lets a test make:
// rights taken away with chmod, fifos, and the mode bits behind the
// read-only attribute.

#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st.st_mode & 07777;
}

TEST(FileSystemTest, CanOpenRespectsPermissions) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  WriteFile(dir.path() / "f.txt", "x");
  fs::create_directory(dir.path() / "sub");
  ::chmod(dir.Utf8("f.txt").c_str(), 0444);
  ::chmod(dir.Utf8("sub").c_str(), 0555);
  EXPECT_TRUE(platform::CanOpen(dir.Utf8("f.txt"), platform::kGenericRead));
  EXPECT_FALSE(platform::CanOpen(dir.Utf8("f.txt"), platform::kGenericWrite));
  EXPECT_TRUE(platform::CanOpen(dir.Utf8("sub"), platform::kGenericRead));
  EXPECT_FALSE(platform::CanOpen(dir.Utf8("sub"), platform::kGenericWrite));
}

TEST(FileSystemTest, CanOpenDoesNotWaitOnAFifo) {
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo(dir.Utf8("pipe").c_str(), 0644));
  EXPECT_TRUE(platform::CanOpen(dir.Utf8("pipe"), platform::kGenericRead));
  // Nobody reads the pipe: opening it for writing fails instead of blocking.
  EXPECT_FALSE(platform::CanOpen(dir.Utf8("pipe"), platform::kGenericWrite));
}

TEST(FileSystemTest, ReadOnlyAttributeMapsToWriteBits) {
  TempDir dir;
  WriteFile(dir.path() / "f.txt", "x");
  std::string file = dir.Utf8("f.txt");
  ::chmod(file.c_str(), 0664);

  bool read_only = true;
  ASSERT_TRUE(platform::IsReadOnly(file, read_only));
  EXPECT_FALSE(read_only);

  ASSERT_TRUE(platform::SetReadOnly(file, true));
  EXPECT_EQ(0444u, ModeOf(file));
  ASSERT_TRUE(platform::IsReadOnly(file, read_only));
  EXPECT_TRUE(read_only);

  ASSERT_TRUE(platform::SetReadOnly(file, false));
  EXPECT_EQ(0644u, ModeOf(file));
  ASSERT_TRUE(platform::IsReadOnly(file, read_only));
  EXPECT_FALSE(read_only);

  // Any write bit means writable for somebody, so not read-only.
  ::chmod(file.c_str(), 0460);
  ASSERT_TRUE(platform::IsReadOnly(file, read_only));
  EXPECT_FALSE(read_only);

  EXPECT_FALSE(platform::IsReadOnly(dir.Utf8("none"), read_only));
  EXPECT_FALSE(platform::SetReadOnly(dir.Utf8("none"), false));
}

TEST(FileSystemTest, ErrorMessageOfNoError) { EXPECT_EQ("Success", platform::ErrorMessage(0)); }

}  // namespace
