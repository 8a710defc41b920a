// Removal against the mode bits behind the read-only attribute, and names
// too long or not UTF-8, which only Linux's file systems refuse or hold.

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_util.h"
#include "support/sample_tree.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::MakeTree;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

mode_t ModeOf(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st.st_mode & 07777;
}

// Linux refuses a name longer than its file systems hold; Windows takes
// such a name for one that does not exist.
TEST(FileRemoveTest, RemoveAllOfANameTooLongFails) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(base::RemoveAll(dir.Wide(std::string(300, 'n')), &error));
  EXPECT_EQ("File name too long", error);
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

}  // namespace
