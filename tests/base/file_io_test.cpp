/*
 * Tests base's file reading and writing. ReadFileToString reads either the whole file byte for
 * byte or line by line with CRLF and LF ends dropped, and it leaves its output untouched when it
 * fails. WriteLineToFile replaces the file or appends to it and ends every line with CRLF.
 * WriteNewFile writes only when no file exists at the name and reports through exists whether one
 * did.
 */
#include "base/file_io.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileIoTest, ReadFileToString) {
  TempDir dir;
  const struct {
    std::string bytes;
    bool by_lines;
    bool ok;
    std::string expected;
  } cases[] = {
      {"l1\r\nl2\nl3", false, true, "l1\r\nl2\nl3"},  // whole: bytes as they are
      {"l1\r\nl2\nl3", true, true, "l1l2l3"},
      {"l1\r\nl2\r\n", true, true, "l1l2"},
      {"a\rb\r", true, true, "a\rb\r"},  // a lone CR is no line end
      {std::string("\xEF\xBB\xBFx\0y", 6), false, true, std::string("\xEF\xBB\xBFx\0y", 6)},
      {"", false, false, "untouched"},  // an empty file read whole is a failed read
      {"", true, true, ""},
  };
  // One file is rewritten for each case. A whole read keeps a BOM and an embedded NUL, while an
  // empty file fails when read whole yet succeeds with empty output when read by lines.
  for (const auto& c : cases) {
    WriteFile(dir.path() / "f.txt", c.bytes);
    std::string out = "untouched";
    // The "untouched" sentinel shows whether the read wrote out on failure.
    EXPECT_EQ(c.ok, base::ReadFileToString(dir.Wide("f.txt"), out, c.by_lines)) << c.bytes;
    EXPECT_EQ(c.expected, out) << c.bytes;
  }
}

TEST(FileIoTest, ReadFileToStringFailures) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  for (bool by_lines : {false, true}) {
    for (const char* name : {"none", "folder"}) {
      std::string out = "untouched";
      EXPECT_FALSE(base::ReadFileToString(dir.Wide(name), out, by_lines)) << name;
      // A missing path and a folder both fail in either mode without touching out.
      EXPECT_EQ("untouched", out);
    }
  }
}

TEST(FileIoTest, WriteLineToFile) {
  TempDir dir;
  std::wstring file = dir.Wide("\xC3\xA9.txt");
  // false replaces the content and true appends, and each line gets CRLF even on Linux.
  ASSERT_TRUE(base::WriteLineToFile(file, "first", false));
  ASSERT_TRUE(base::WriteLineToFile(file, "second \xC3\xA9", true));
  EXPECT_EQ("first\r\nsecond \xC3\xA9\r\n", ReadFile(dir.path() / "\xC3\xA9.txt"));
  // Replacing with an empty line leaves only the line end.
  ASSERT_TRUE(base::WriteLineToFile(file, "", false));
  EXPECT_EQ("\r\n", ReadFile(dir.path() / "\xC3\xA9.txt"));

  EXPECT_FALSE(base::WriteLineToFile(dir.Wide("none/f.txt"), "x", false));
  // The temporary folder itself cannot be written as a file.
  EXPECT_FALSE(base::WriteLineToFile(dir.Wide(), "x", true));
}

TEST(FileIoTest, WriteNewFileNeverReplaces) {
  TempDir dir;
  bool exists = true;
  std::string error;
  EXPECT_TRUE(base::WriteNewFile(dir.Wide("new.txt"), "abc", exists, &error)) << error;
  EXPECT_FALSE(exists);
  EXPECT_EQ(ReadFile(dir.path() / "new.txt"), "abc");

  // A second write to the same name fails, sets exists and keeps the first content.
  EXPECT_FALSE(base::WriteNewFile(dir.Wide("new.txt"), "xyz", exists, &error));
  EXPECT_TRUE(exists);
  EXPECT_EQ(ReadFile(dir.path() / "new.txt"), "abc");

  // A missing parent folder is a different failure: exists stays false and the error text is set.
  EXPECT_FALSE(base::WriteNewFile(dir.Wide("missing/new.txt"), "abc", exists, &error));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(error.empty());
}

}  // namespace
