/*
 * Tests renaming and moving in base. RenamePath replaces an existing file but never a folder.
 * RenameWithRetry repeats the rename up to the given number of tries and records each failure as
 * its index, a colon, the error text and a comma. MovePath moves a file or a whole tree and
 * creates missing parent folders of the target. MakeTree and ExpectTree build and check a sample
 * tree, so a move can be verified as a whole.
 */
#include <chrono>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "support/sample_tree.h"
#include "support/system_error_texts.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::Exists;
using testing_support::ExpectTree;
using testing_support::MakeTree;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// This is the platform's text for a missing file, shared by the checks below.
const std::string kNotFound = testing_support::FileNotFoundText();


TEST(FileMoveTest, RenamePath) {
  TempDir dir;
  WriteFile(dir.path() / "a.txt", "a");
  WriteFile(dir.path() / "old.txt", "old");
  std::string error;

  ASSERT_TRUE(base::RenamePath(dir.Wide("a.txt"), dir.Wide("b.txt"), &error)) << error;
  EXPECT_EQ("a", ReadFile(dir.path() / "b.txt"));

  // An existing file is replaced.
  ASSERT_TRUE(base::RenamePath(dir.Wide("b.txt"), dir.Wide("old.txt"), &error)) << error;
  EXPECT_EQ("a", ReadFile(dir.path() / "old.txt"));
  // The source name is gone after the replace.
  EXPECT_FALSE(Exists(dir.path() / "b.txt"));

  EXPECT_FALSE(base::RenamePath(dir.Wide("none"), dir.Wide("x"), &error));
  EXPECT_EQ(kNotFound, error);
}

TEST(FileMoveTest, RenamePathNeverReplacesAFolder) {
  TempDir dir;
  WriteFile(dir.path() / "from/a.txt", "a");
  fs::create_directory(dir.path() / "empty");
  std::string error;
  // Even an empty folder is not replaced: the call reports "File exists" and both sides stay as
  // they were.
  EXPECT_FALSE(base::RenamePath(dir.Wide("from"), dir.Wide("empty"), &error));
  EXPECT_EQ("File exists", error);
  EXPECT_EQ("a", ReadFile(dir.path() / "from/a.txt"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "empty"));
}

TEST(FileMoveTest, RenameWithRetryLogsEveryFailedTry) {
  TempDir dir;
  std::string errors = "untouched";
  auto start = std::chrono::steady_clock::now();
  // Three failed tries take at least 300 ms in total, which the test takes as the waits between
  // tries, and each failure is logged with its index from 0.
  EXPECT_FALSE(base::RenameWithRetry(dir.Wide("none"), dir.Wide("x"), 3, &errors));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ("0:" + kNotFound + ",1:" + kNotFound + ",2:" + kNotFound + ",", errors);

  errors = "untouched";
  // With zero tries no rename is made, the result is false and errors is set to empty, not left as
  // it was.
  EXPECT_FALSE(base::RenameWithRetry(dir.Wide("none"), dir.Wide("x"), 0, &errors));
  EXPECT_EQ("", errors);

  WriteFile(dir.path() / "a.txt", "a");
  // An immediate success leaves errors empty.
  EXPECT_TRUE(base::RenameWithRetry(dir.Wide("a.txt"), dir.Wide("b.txt"), 3, &errors));
  EXPECT_EQ("", errors);
  EXPECT_EQ("a", ReadFile(dir.path() / "b.txt"));
}

TEST(FileMoveTest, RenameWithRetryKeepsTheFailuresBeforeSuccess) {
  TempDir dir;
  // The source appears only after the first tries have failed.
  std::thread late([&dir] {
    // The 150 ms delay lets at least the first two tries fail before the file appears, and 50
    // tries leave ample room for the rename to succeed after that.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    WriteFile(dir.path() / "late.txt", "late");
  });
  std::string errors;
  bool renamed = base::RenameWithRetry(dir.Wide("late.txt"), dir.Wide("moved.txt"), 50, &errors);
  late.join();
  ASSERT_TRUE(renamed);
  EXPECT_EQ("late", ReadFile(dir.path() / "moved.txt"));
  // The log must begin with the first two failures and end in a comma; later entries depend on
  // timing and are not checked.
  ASSERT_EQ(0u, errors.find("0:" + kNotFound + ",1:" + kNotFound + ",")) << errors;
  EXPECT_EQ(',', errors.back());
}

TEST(FileMoveTest, MovePathMovesATree) {
  TempDir dir;
  MakeTree(dir.path() / "src");
  std::string error;
  // The missing parents backup and new are created for the target.
  ASSERT_TRUE(base::MovePath(dir.Wide("src"), dir.Wide("backup/new/dst"), &error)) << error;
  ExpectTree(dir.path() / "backup/new/dst");
  EXPECT_FALSE(Exists(dir.path() / "src"));

  // The UTF-8 overload moves a single file.
  ASSERT_TRUE(base::MovePath(dir.Utf8("backup/new/dst/a.txt"), dir.Utf8("a.txt"), &error)) << error;
  EXPECT_EQ("a", ReadFile(dir.path() / "a.txt"));
}

TEST(FileMoveTest, MovePathOfAMissingSource) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(base::MovePath(dir.Wide("none"), dir.Wide("x"), &error));
  EXPECT_EQ(kNotFound, error);
  // Nothing is created at the target when the source is missing.
  EXPECT_FALSE(Exists(dir.path() / "x"));
}

TEST(FileMoveTest, MovePathFailureLeavesTheTreeWhole) {
  TempDir dir;
  MakeTree(dir.path() / "src");
  std::string error;
  // A folder cannot move into itself: the one rename fails, nothing moves.
  EXPECT_FALSE(base::MovePath(dir.Wide("src"), dir.Wide("src/sub/inside"), &error));
  EXPECT_FALSE(error.empty());
  // Both the whole source and the absent target are checked, so even a partial move would show.
  ExpectTree(dir.path() / "src");
  EXPECT_FALSE(Exists(dir.path() / "src/sub/inside"));
}

}  // namespace
