#include <chrono>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_util.h"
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

}  // namespace
