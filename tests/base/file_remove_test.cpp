#include <chrono>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_util.h"
#include "platform/file_system.h"
#include "support/sample_tree.h"
#include "support/system_error_texts.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::MakeTree;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileRemoveTest, RemoveAll) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  std::string error = "untouched";
  EXPECT_TRUE(base::RemoveAll(dir.Wide("tree"), &error));
  EXPECT_FALSE(fs::exists(dir.path() / "tree"));
  EXPECT_TRUE(base::RemoveAll(dir.Wide("tree"), &error)) << "a missing path is success";
  EXPECT_EQ("untouched", error);

  MakeTree(dir.path() / "\xC3\xA9");
  EXPECT_TRUE(base::RemoveAll(dir.Utf8("\xC3\xA9")));
  EXPECT_FALSE(fs::exists(dir.path() / "\xC3\xA9"));
}

TEST(FileRemoveTest, RemovePathRemovesOneObjectOnly) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  fs::create_directory(dir.path() / "empty");
  base::RemovePath(dir.Wide("tree/a.txt"));
  base::RemovePath(dir.Utf8("empty"));
  base::RemovePath(dir.Wide("tree"));  // not empty: stays, no complaint
  base::RemovePath(dir.Wide("none"));
  EXPECT_FALSE(fs::exists(dir.path() / "tree/a.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "empty"));
  EXPECT_TRUE(fs::exists(dir.path() / "tree/sub/b.txt"));
}

TEST(FileRemoveTest, ClearDirectoryKeepsTheFolder) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  std::string error;
  ASSERT_TRUE(base::ClearDirectory(dir.Wide("tree"), &error)) << error;
  EXPECT_TRUE(fs::is_directory(dir.path() / "tree"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "tree"));

  EXPECT_FALSE(base::ClearDirectory(dir.Wide("none"), &error));
  EXPECT_EQ(testing_support::PathNotFoundText(), error);
}

TEST(FileRemoveTest, Fibonacci) {
  const std::pair<int, int> cases[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 1}, {3, 2},
                                       {4, 3},   {5, 5}, {6, 8}, {10, 55}};
  for (const auto& c : cases) EXPECT_EQ(c.second, base::Fibonacci(c.first)) << c.first;
}

TEST(FileRemoveTest, RemoveAllWithRetry) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  base::RemoveAllWithRetry(dir.Wide("tree"), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "tree")) << "no tries, nothing removed";
  base::RemoveAllWithRetry(dir.Wide("tree"), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "tree"));
}

TEST(FileRemoveTest, RemoveAllAsync) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  base::RemoveAllAsync(dir.Wide("tree"), 3);
  for (int i = 0; i < 500 && fs::exists(dir.path() / "tree"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "tree"));
  base::RemoveAllAsync(L"", 3);
  base::RemoveAllAsync(dir.Wide("none"), 3);
}

// The read-only attribute as the system keeps it (on Linux, the write bits).
bool ReadOnly(const fs::path& path) {
  bool read_only = false;
  EXPECT_TRUE(platform::IsReadOnly(path.string(), read_only)) << path;
  return read_only;
}

void MakeReadOnly(const fs::path& path) { ASSERT_TRUE(platform::SetReadOnly(path.string(), true)) << path; }

TEST(FileRemoveTest, ClearReadOnly) {
  TempDir dir;
  WriteFile(dir.path() / "f.txt", "x");
  MakeReadOnly(dir.path() / "f.txt");
  EXPECT_TRUE(base::ClearReadOnly(dir.Wide("f.txt")));
  EXPECT_FALSE(ReadOnly(dir.path() / "f.txt"));
  EXPECT_TRUE(base::ClearReadOnly(dir.Wide("f.txt")));  // already writable
  EXPECT_FALSE(ReadOnly(dir.path() / "f.txt"));
  EXPECT_FALSE(base::ClearReadOnly(dir.Wide("none")));
}

TEST(FileRemoveTest, ClearReadOnlyRecursive) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  for (const char* file : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt"}) {
    MakeReadOnly(dir.path() / file);
  }
  EXPECT_TRUE(base::ClearReadOnlyRecursive(dir.Wide("tree")));
  for (const char* file : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt"}) {
    EXPECT_FALSE(ReadOnly(dir.path() / file)) << file;
  }

  MakeReadOnly(dir.path() / "tree/a.txt");
  EXPECT_TRUE(base::ClearReadOnlyRecursive(dir.Wide("tree/a.txt")));
  EXPECT_FALSE(ReadOnly(dir.path() / "tree/a.txt"));
  EXPECT_FALSE(base::ClearReadOnlyRecursive(dir.Wide("none")));
}

TEST(FileRemoveTest, ClearReadOnlyRecursiveLeavesFoldersTheirOwnAttributes) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  MakeReadOnly(dir.path() / "tree/sub/b.txt");
  MakeReadOnly(dir.path() / "tree/sub");
  if (!ReadOnly(dir.path() / "tree/sub")) {
    GTEST_SKIP() << "the file system keeps no read-only attribute on a folder (Wine's)";
  }
  EXPECT_TRUE(base::ClearReadOnlyRecursive(dir.Wide("tree")));
  EXPECT_FALSE(ReadOnly(dir.path() / "tree/sub/b.txt"));
  EXPECT_TRUE(ReadOnly(dir.path() / "tree/sub"));
  // The tree's removal needs its folder writable again.
  ASSERT_TRUE(platform::SetReadOnly(dir.Utf8("tree/sub"), false));
}

}  // namespace

