/*
 * Tests base::HaveSameBytes, which compares two files by content, byte for byte. Equal sizes are
 * not enough, and anything that is not an existing regular file on either side gives false. Each
 * case writes its two files into a fresh TempDir.
 */
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_util.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(HaveSameBytesTest, ComparesWholeContents) {
  struct Case {
    std::string a, b;
    bool same;
  };
  // The next case after the equal pair differs only in its final byte, so a compare that stopped
  // after the first chunk would wrongly report the files as the same.
  const std::string big(200000, 'x');  // more than one read chunk
  const Case cases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {big, big, true},
      {big, big.substr(0, big.size() - 1) + "y", false},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.path() / "a", c.a);
    WriteFile(dir.path() / "b", c.b);
    // The sizes are streamed on failure, because the contents may be binary or 200000 bytes long.
    EXPECT_EQ(base::HaveSameBytes(dir.Wide("a"), dir.Wide("b")), c.same) << c.a.size() << " " << c.b.size();
  }
}

TEST(HaveSameBytesTest, OnlyRegularFilesCompare) {
  TempDir dir;
  WriteFile(dir.path() / "a", "");
  fs::create_directories(dir.path() / "folder");
  fs::create_directories(dir.path() / "other");
  EXPECT_FALSE(base::HaveSameBytes(dir.Wide("a"), dir.Wide("missing")));
  // Two missing paths are not equal, even though neither has any bytes.
  EXPECT_FALSE(base::HaveSameBytes(dir.Wide("missing"), dir.Wide("missing")));
  EXPECT_FALSE(base::HaveSameBytes(dir.Wide("folder"), dir.Wide("other")));
  EXPECT_FALSE(base::HaveSameBytes(dir.Wide("a"), dir.Wide("folder")));
  // A file compared with itself is equal, even when it is empty.
  EXPECT_TRUE(base::HaveSameBytes(dir.Wide("a"), dir.Wide("a")));
}

}  // namespace
