#include "platform/file_system.h"

#include <cerrno>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileSystemTest, ExecutablePathNamesTheRunningProgram) {
  std::string exe = platform::ExecutablePath();
  EXPECT_EQ("platform_tests", fs::path(exe).stem().string());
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
  EXPECT_EQ(2u, link.links);
  EXPECT_EQ(1u, b.links);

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

TEST(FileSystemTest, DiskSpaceOfTheTempFolder) {
  TempDir dir;
  uint64_t total = 0, free = 0;
  ASSERT_TRUE(platform::GetDiskSpace(dir.Utf8(), total, free));
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);

  uint64_t untouched_total = 7, untouched_free = 7;
  EXPECT_FALSE(platform::GetDiskSpace(dir.Utf8("none"), untouched_total, untouched_free));
}

TEST(FileSystemTest, ReadOnlyAttributeComesAndGoes) {
  TempDir dir;
  WriteFile(dir.path() / "f.txt", "x");
  const std::string file = dir.Utf8("f.txt");
  for (const bool wanted : {true, false, true, false}) {
    ASSERT_TRUE(platform::SetReadOnly(file, wanted));
    bool read_only = !wanted;
    ASSERT_TRUE(platform::IsReadOnly(file, read_only));
    EXPECT_EQ(read_only, wanted);
  }
  bool untouched = true;
  EXPECT_FALSE(platform::IsReadOnly(dir.Utf8("none"), untouched));
  EXPECT_FALSE(platform::SetReadOnly(dir.Utf8("none"), false));
}

TEST(FileSystemTest, ErrorMessageHasNoFinalFullStop) {
  EXPECT_EQ("No such file or directory", platform::ErrorMessage(ENOENT));
  for (int code = 0; code < 140; ++code) {
    std::string text = platform::ErrorMessage(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_NE('.', text.back()) << code;
    EXPECT_NE('\n', text.back()) << code;
  }
}

}  // namespace
