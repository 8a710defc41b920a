// Copies of what only Linux lets a test make: links, fifos, rights set with
// chmod, and a second file system; and Linux's text of a file on the way.

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Windows names a file on the way as a missing path.
TEST(FileCopyTest, AFileOnTheWayIsNotADirectory) {
  TempDir dir;
  WriteFile(dir.path() / "file", "x");
  std::string error;
  EXPECT_FALSE(base::CreateDirectories(dir.Wide("file/sub"), &error));
  EXPECT_EQ("Not a directory", error);
}

// A link is copied as a link.
TEST(FileCopyTest, CopyFileCopiesALinkAsALink) {
  TempDir dir;
  WriteFile(dir.path() / "a.txt", "abc");
  fs::create_symlink("a.txt", dir.path() / "link");
  std::string error;
  ASSERT_TRUE(base::CopyFile(dir.Utf8("link"), dir.Utf8("link2"), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "link2")));
  EXPECT_EQ("a.txt", fs::read_symlink(dir.path() / "link2").string());
}

TEST(FileCopyTest, CopyFileRefusesAFifo) {
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo(dir.Utf8("pipe").c_str(), 0644));
  std::string error;
  EXPECT_FALSE(base::CopyFile(dir.Wide("pipe"), dir.Wide("pipe2"), &error));
  EXPECT_EQ("Operation not supported", error);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "pipe2")));
}

// A link to a folder above is copied as a link and must not make the copy
// endless.
TEST(FileCopyTest, CopyDirectoryCopiesLinksAsLinks) {
  TempDir dir;
  WriteFile(dir.path() / "src/sub/b.txt", "b");
  fs::create_directory_symlink("..", dir.path() / "src/sub/up");
  ASSERT_TRUE(base::CopyDirectory(dir.Wide("src"), dir.Wide("dst")));
  EXPECT_EQ("b", ReadFile(dir.path() / "dst/sub/b.txt"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "dst/sub/up")));
  EXPECT_EQ("..", fs::read_symlink(dir.path() / "dst/sub/up").string());
}

TEST(FileCopyTest, CopyFileToAnotherFileSystem) {
  TempDir dir;
  testing_support::OtherFileSystemDir other_fs(dir);
  if (!other_fs.available()) GTEST_SKIP() << "no second writable file system at /dev/shm";
  const fs::path other = other_fs.path();
  WriteFile(dir.path() / "a.txt", std::string(200000, 'a'));
  WriteFile(dir.path() / "empty.txt", "");
  ::chmod(dir.Utf8("a.txt").c_str(), 0640);
  std::string error;

  for (const char* name : {"a.txt", "empty.txt"}) {
    std::wstring target = base::Utf8ToWide((other / name).string());
    EXPECT_TRUE(base::CopyFile(dir.Wide(name), target, &error)) << name << ": " << error;
    EXPECT_EQ(ReadFile(dir.path() / name), ReadFile(other / name)) << name;
    EXPECT_FALSE(base::CopyFile(dir.Wide(name), target, &error)) << name;
    EXPECT_EQ("File exists", error);
  }
  struct stat copied;
  ASSERT_EQ(0, ::stat((other / "a.txt").c_str(), &copied));
  EXPECT_EQ(0640u, copied.st_mode & 07777);
}

}  // namespace
