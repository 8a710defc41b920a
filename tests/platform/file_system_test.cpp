#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

TEST(FileSystemTest, ExecutablePathNamesTheRunningProgram) {
  std::string exe = platform::ExecutablePath();
  EXPECT_EQ("platform_tests", fs::path(exe).filename().string());
  EXPECT_TRUE(fs::is_regular_file(exe));
}

TEST(FileSystemTest, IdentityIsSharedByHardLinksOnly) {
  TempDir dir;
  WriteFile(dir.path() / "a.txt", "same");
  WriteFile(dir.path() / "b.txt", "same");
  fs::create_hard_link(dir.path() / "a.txt", dir.path() / "link.txt");

  platform::FileIdentity a, b, link;
  ASSERT_TRUE(platform::GetFileIdentity(dir.Utf8("a.txt"), a));
  ASSERT_TRUE(platform::GetFileIdentity(dir.Utf8("b.txt"), b));
  ASSERT_TRUE(platform::GetFileIdentity(dir.Utf8("link.txt"), link));
  EXPECT_TRUE(a == link);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(4u, a.size);

  platform::FileIdentity missing;
  EXPECT_FALSE(platform::GetFileIdentity(dir.Utf8("none.txt"), missing));
}

TEST(FileSystemTest, IdentityOfAFolder) {
  TempDir dir;
  platform::FileIdentity a, b;
  ASSERT_TRUE(platform::GetFileIdentity(dir.Utf8(), a));
  ASSERT_TRUE(platform::GetFileIdentity(dir.Utf8() + "/.", b));
  EXPECT_TRUE(a == b);
}

TEST(FileSystemTest, CanOpenFilesAndFolders) {
  TempDir dir;
  WriteFile(dir.path() / "f.txt", "x");
  fs::create_directory(dir.path() / "sub");
  const uint32_t kBoth = platform::kGenericRead | platform::kGenericWrite;
  struct Case {
    std::string name;
    uint32_t access;
    bool expected;
  } cases[] = {
      {"f.txt", platform::kGenericRead, true},
      {"f.txt", platform::kGenericWrite, true},
      {"f.txt", kBoth, true},
      {"f.txt", 0, true},
      {"sub", platform::kGenericRead, true},
      {"sub", platform::kGenericWrite, true},
      {"sub", 0, true},
      {"none", platform::kGenericRead, false},
      {"none", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, platform::CanOpen(dir.Utf8(c.name), c.access)) << c.name << " " << c.access;
  }
  EXPECT_EQ("x", testing_support::ReadFile(dir.path() / "f.txt")) << "a write test must not truncate";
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

TEST(FileSystemTest, DiskSpaceOfTheTempFolder) {
  TempDir dir;
  uint64_t total = 0, free = 0;
  ASSERT_TRUE(platform::GetDiskSpace(dir.Utf8(), total, free));
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);

  uint64_t untouched_total = 7, untouched_free = 7;
  EXPECT_FALSE(platform::GetDiskSpace(dir.Utf8("none"), untouched_total, untouched_free));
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

TEST(FileSystemTest, ErrorMessageHasNoFinalFullStop) {
  EXPECT_EQ("No such file or directory", platform::ErrorMessage(ENOENT));
  EXPECT_EQ("Success", platform::ErrorMessage(0));
  for (int code = 0; code < 140; ++code) {
    std::string text = platform::ErrorMessage(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_NE('.', text.back()) << code;
    EXPECT_NE('\n', text.back()) << code;
  }
}

}  // namespace
