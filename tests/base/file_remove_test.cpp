#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_util.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

void MakeTree(const fs::path& root) {
  WriteFile(root / "a.txt", "a");
  WriteFile(root / "sub/b.txt", "b");
  WriteFile(root / "sub/deeper/c.txt", "c");
}

mode_t ModeOf(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st.st_mode & 07777;
}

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

  EXPECT_FALSE(base::RemoveAll(dir.Wide(std::string(300, 'n')), &error));
  EXPECT_EQ("File name too long", error);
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
  EXPECT_EQ("No such file or directory", error);
}

TEST(FileRemoveTest, ClearReadOnly) {
  TempDir dir;
  WriteFile(dir.path() / "f.txt", "x");
  ::chmod(dir.Utf8("f.txt").c_str(), 0444);
  EXPECT_TRUE(base::ClearReadOnly(dir.Wide("f.txt")));
  EXPECT_EQ(0644u, ModeOf(dir.path() / "f.txt"));
  EXPECT_TRUE(base::ClearReadOnly(dir.Wide("f.txt")));  // already writable
  EXPECT_EQ(0644u, ModeOf(dir.path() / "f.txt"));
  EXPECT_FALSE(base::ClearReadOnly(dir.Wide("none")));
}

TEST(FileRemoveTest, ClearReadOnlyRecursive) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  for (const char* file : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt"}) {
    ::chmod(dir.Utf8(file).c_str(), 0444);
  }
  ::chmod(dir.Utf8("tree/sub").c_str(), 0555);
  EXPECT_TRUE(base::ClearReadOnlyRecursive(dir.Wide("tree")));
  for (const char* file : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt"}) {
    EXPECT_EQ(0644u, ModeOf(dir.path() / file)) << file;
  }
  EXPECT_EQ(0555u, ModeOf(dir.path() / "tree/sub")) << "folders keep their own attributes";

  ::chmod(dir.Utf8("tree/a.txt").c_str(), 0444);
  EXPECT_TRUE(base::ClearReadOnlyRecursive(dir.Wide("tree/a.txt")));
  EXPECT_EQ(0644u, ModeOf(dir.path() / "tree/a.txt"));
  EXPECT_FALSE(base::ClearReadOnlyRecursive(dir.Wide("none")));
}

// Linux names are bytes: a name that is not UTF-8 (written by another
// system) cannot be said in wide text, yet must not be passed over.
TEST(FileRemoveTest, NamesThatAreNotUtf8AreHandledToo) {
  TempDir dir;
  const std::string bad_name = "bad\xFF.txt";
  WriteFile(dir.path() / "tree" / bad_name, "x");
  WriteFile(dir.path() / "tree/ok.txt", "x");
  ::chmod((dir.path() / "tree" / bad_name).c_str(), 0444);

  EXPECT_TRUE(base::ClearReadOnlyRecursive(dir.Wide("tree")));
  EXPECT_EQ(0644u, ModeOf(dir.path() / "tree" / bad_name));

  std::string error;
  EXPECT_TRUE(base::ClearDirectory(dir.Wide("tree"), &error)) << error;
  EXPECT_TRUE(fs::is_empty(dir.path() / "tree"));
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

}  // namespace
