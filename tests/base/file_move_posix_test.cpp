// Moves of what only Linux lets a test make: links, fifos, rights set with
// chmod, and a second file system; and the system's own text of a move
// into itself.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "support/sample_tree.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::Exists;
using testing_support::ExpectTree;
using testing_support::MakeTree;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// MovePath passes on the system's own text for a rename of a folder into its own subtree.
TEST(FileMoveTest, AFolderMovedIntoItselfIsAnInvalidArgument) {
  TempDir dir;
  MakeTree(dir.path() / "src");
  std::string error;
  EXPECT_FALSE(base::MovePath(dir.Wide("src"), dir.Wide("src/sub/inside"), &error));
  EXPECT_EQ("Invalid argument", error);
}

TEST(FileMoveTest, MovePathRefusesAnExistingTarget) {
  TempDir dir;
  MakeTree(dir.path() / "src");
  WriteFile(dir.path() / "file.txt", "keep");
  fs::create_directory(dir.path() / "empty_target");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  // A file, an empty folder and a dangling link are all refused as targets, the error text is
  // never written, and the source tree is checked whole after each try.
  for (const char* target : {"file.txt", "empty_target", "dangling"}) {
    std::string error = "untouched";
    EXPECT_FALSE(base::MovePath(dir.Wide("src"), dir.Wide(target), &error)) << target;
    EXPECT_EQ("untouched", error) << target;
    ExpectTree(dir.path() / "src");
  }
  EXPECT_EQ("keep", ReadFile(dir.path() / "file.txt"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "empty_target"));
  // A single file is also refused over an existing file, unlike RenamePath, which replaces it.
  EXPECT_FALSE(base::MovePath(dir.Wide("src/a.txt"), dir.Wide("file.txt")));
  EXPECT_EQ("keep", ReadFile(dir.path() / "file.txt"));
}

TEST(FileMoveTest, MovePathMovesLinksAsLinks) {
  TempDir dir;
  MakeTree(dir.path() / "tree");
  fs::create_symlink(dir.path() / "tree/a.txt", dir.path() / "file_link");
  fs::create_directory_symlink(dir.path() / "tree", dir.path() / "folder_link");
  std::string error;

  // Both links are moved as links, and the folder link keeps its absolute target.
  ASSERT_TRUE(base::MovePath(dir.Wide("file_link"), dir.Wide("file_link2"), &error)) << error;
  ASSERT_TRUE(base::MovePath(dir.Wide("folder_link"), dir.Wide("folder_link2"), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "file_link2")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "folder_link2")));
  EXPECT_EQ(dir.path() / "tree", fs::read_symlink(dir.path() / "folder_link2"));
  ExpectTree(dir.path() / "tree");  // what the links point to stays where it is
}

TEST(FileMoveTest, MovePathRefusesOtherObjects) {
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo(dir.Utf8("pipe").c_str(), 0644));
  std::string error;
  // A fifo is neither a file, a folder nor a link, so the move is refused and the fifo stays where
  // it was.
  EXPECT_FALSE(base::MovePath(dir.Wide("pipe"), dir.Wide("pipe2"), &error));
  EXPECT_EQ("Operation not supported", error);
  EXPECT_TRUE(Exists(dir.path() / "pipe"));
  EXPECT_FALSE(Exists(dir.path() / "pipe2"));
}

TEST(FileMoveTest, MovePathAcrossFileSystems) {
  TempDir dir;
  testing_support::OtherFileSystemDir other_fs(dir);
  if (!other_fs.available()) GTEST_SKIP() << "no second writable file system at /dev/shm";
  const fs::path other = other_fs.path() / "moved";
  MakeTree(dir.path() / "src");
  fs::create_symlink("a.txt", dir.path() / "src/link");
  WriteFile(dir.path() / "src/sub/not_utf8_\xFF.txt", "bytes");  // a name wide text cannot hold
  std::string error;

  // A plain rename cannot cross file systems. Here the tree, its relative link and a file whose
  // name is not valid UTF-8 must all arrive, and the source must then be gone.
  bool moved = base::MovePath(dir.Wide("src"), base::Utf8ToWide(other.string()), &error);
  EXPECT_TRUE(moved) << error;
  ExpectTree(other);
  EXPECT_EQ("a.txt", fs::read_symlink(other / "link").string());
  EXPECT_EQ("bytes", ReadFile(other / "sub/not_utf8_\xFF.txt"));
  EXPECT_FALSE(Exists(dir.path() / "src"));

  // A single file moves back the other way and is removed from its origin.
  ASSERT_TRUE(base::MovePath(base::Utf8ToWide((other / "a.txt").string()), dir.Wide("back.txt"), &error))
      << error;
  EXPECT_EQ("a", ReadFile(dir.path() / "back.txt"));
  EXPECT_FALSE(Exists(other / "a.txt"));
}

}  // namespace
