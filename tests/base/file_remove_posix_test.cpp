// Names too long or not UTF-8, which only Linux's file systems refuse or
// hold.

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
