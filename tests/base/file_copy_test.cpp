/*
 * Tests base's helpers for creating folders and copying, by their return values, their error texts
 * and what ends up on disk. CreateDirectories returns true only when it makes the folder.
 * EnsureDirectories returns true whenever a folder ends up there and sets created only when this
 * call made it. CopyFile copies one object and CopyDirectory a whole tree, and each refuses to
 * write over an existing target. The expected error texts come from testing_support so that each
 * platform's wording matches.
 */
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "support/system_error_texts.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileCopyTest, CreateDirectories) {
  TempDir dir;
  // The sentinel shows that a success leaves the error text alone.
  std::string error = "untouched";
  EXPECT_TRUE(base::CreateDirectories(dir.Wide("a/b/c"), &error));
  EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
  EXPECT_EQ("untouched", error);

  // An existing folder is not created, and says so with the success text.
  EXPECT_FALSE(base::CreateDirectories(dir.Wide("a/b/c"), &error));
  // This false result comes with the text "Success", so callers must go by the return value, not
  // by whether the text is set.
  EXPECT_EQ("Success", error);

  WriteFile(dir.path() / "file", "x");
  EXPECT_FALSE(base::CreateDirectories(dir.Wide("file"), &error));
  // A file in the way gives the already-exists text, unlike the existing-folder case above.
  EXPECT_EQ(testing_support::AlreadyExistsText(), error);
  error.clear();
  EXPECT_FALSE(base::CreateDirectories(dir.Wide("file/sub"), &error));
  // Only the presence of some text is checked, because the wording for a file inside the path
  // differs by platform.
  EXPECT_FALSE(error.empty());

  // The UTF-8 overload takes no error pointer, and é must reach the disk as the same UTF-8 bytes.
  EXPECT_TRUE(base::CreateDirectories(dir.Utf8("\xC3\xA9/x")));
  EXPECT_TRUE(fs::is_directory(dir.path() / "\xC3\xA9/x"));
}

// A folder there counts as made, whoever made it and when; only something
// else in its place, or a create that fails, does not.
TEST(FileCopyTest, EnsureDirectories) {
  TempDir dir;
  std::string error = "untouched";
  bool created = false;
  // created is set only when this call makes the folder; the repeat call below succeeds with
  // created false.
  EXPECT_TRUE(base::EnsureDirectories(dir.Wide("a/b/c"), &error, &created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
  EXPECT_TRUE(base::EnsureDirectories(dir.Wide("a/b/c"), &error, &created));
  EXPECT_FALSE(created);
  EXPECT_EQ("untouched", error);

  WriteFile(dir.path() / "file", "x");
  // A file in the place is a failure with created false, so the flag never claims a file.
  EXPECT_FALSE(base::EnsureDirectories(dir.Wide("file"), &error, &created));
  EXPECT_FALSE(created);
  EXPECT_EQ(testing_support::AlreadyExistsText(), error);
  error.clear();
  EXPECT_FALSE(base::EnsureDirectories(dir.Utf8("file/sub"), &error));
  EXPECT_FALSE(error.empty());

  EXPECT_TRUE(base::EnsureDirectories(dir.Utf8("\xC3\xA9/x")));
  EXPECT_TRUE(fs::is_directory(dir.path() / "\xC3\xA9/x"));
}

TEST(FileCopyTest, CopyDirectoryRefuses) {
  TempDir dir;
  WriteFile(dir.path() / "src/a.txt", "a");
  fs::create_directory(dir.path() / "dst");
  // An existing target, even an empty one, makes the copy fail before anything is written into it.
  EXPECT_FALSE(base::CopyDirectory(dir.Wide("src"), dir.Wide("dst")));
  EXPECT_FALSE(fs::exists(dir.path() / "dst/a.txt"));
  // A missing source creates nothing at the target.
  EXPECT_FALSE(base::CopyDirectory(dir.Wide("none"), dir.Wide("x")));
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST(FileCopyTest, CopyFileCopiesOneObject) {
  TempDir dir;
  WriteFile(dir.path() / "a.txt", "abc");
  WriteFile(dir.path() / "folder/inner.txt", "x");
  std::string error;

  ASSERT_TRUE(base::CopyFile(dir.Wide("a.txt"), dir.Wide("copy.txt"), &error)) << error;
  EXPECT_EQ("abc", ReadFile(dir.path() / "copy.txt"));

  // A folder gives an empty folder.
  ASSERT_TRUE(base::CopyFile(dir.Wide("folder"), dir.Wide("folder2"), &error)) << error;
  // Only the folder itself is copied; inner.txt stays behind.
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder2"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder2"));
}

TEST(FileCopyTest, CopyFileFailures) {
  TempDir dir;
  WriteFile(dir.path() / "a.txt", "abc");
  WriteFile(dir.path() / "b.txt", "keep");
  const struct {
    std::string from;
    std::string to;
    std::string message;
  } cases[] = {
      {"a.txt", "b.txt", testing_support::FileExistsText()},
      {"none", "x", testing_support::FileNotFoundText()},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(base::CopyFile(dir.Wide(c.from), dir.Wide(c.to), &error)) << c.from;
    // Each failure gives the platform's own text for its cause.
    EXPECT_EQ(c.message, error) << c.from;
  }
  // The refused overwrite must leave b.txt's bytes unchanged.
  EXPECT_EQ("keep", ReadFile(dir.path() / "b.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST(FileCopyTest, CopyDirectoryCopiesTheTree) {
  TempDir dir;
  WriteFile(dir.path() / "src/a.txt", "a");
  WriteFile(dir.path() / "src/sub/b.txt", "b");
  WriteFile(dir.path() / "src/sub/deeper/c.txt", "c");
  fs::create_directories(dir.path() / "src/empty");

  // Nested files and the empty folder must all arrive, and the source must stay in place.
  ASSERT_TRUE(base::CopyDirectory(dir.Wide("src"), dir.Wide("dst")));
  EXPECT_EQ("a", ReadFile(dir.path() / "dst/a.txt"));
  EXPECT_EQ("b", ReadFile(dir.path() / "dst/sub/b.txt"));
  EXPECT_EQ("c", ReadFile(dir.path() / "dst/sub/deeper/c.txt"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "dst/empty"));
  EXPECT_EQ("a", ReadFile(dir.path() / "src/a.txt"));

  // A file given as the source is copied as a single file.
  EXPECT_TRUE(base::CopyDirectory(dir.Wide("src/a.txt"), dir.Wide("single.txt")));
  EXPECT_EQ("a", ReadFile(dir.path() / "single.txt"));
}

}  // namespace
