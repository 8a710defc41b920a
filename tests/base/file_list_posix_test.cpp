// Folders that cannot be walked: rights taken away with chmod, and a tree
// too deep for any path, made with openat.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_list_test.h"
#include "base/file_util.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using FileListPosixTest = file_list_test::FileListTest;

// A chain of folders whose full path is longer than the system accepts, made
// and removed relative to open folders, since no path can name its end.
class TooDeepTree {
 public:
  explicit TooDeepTree(const std::string& root) : root_(root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kLevels && fd >= 0; ++i) {
      ::mkdirat(fd, name_.c_str(), 0755);
      int next = ::openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    if (fd >= 0) ::close(fd);
  }

  ~TooDeepTree() { RemoveBelow(::open(root_.c_str(), O_RDONLY | O_DIRECTORY), 0); }

 private:
  static constexpr int kLevels = 20;

  void RemoveBelow(int fd, int level) {
    if (fd < 0) return;
    if (level < kLevels) {
      RemoveBelow(::openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY), level + 1);
      ::unlinkat(fd, name_.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
  }

  std::string root_;
  std::string name_ = std::string(250, 'd');
};

TEST_F(FileListPosixTest, FolderThatCannotBeWalkedIsAFailureNotAnEmptyList) {
  TooDeepTree deep(dir_.Utf8("sub"));
  std::vector<std::wstring> out = {L"kept"};
  EXPECT_FALSE(base::ListFiles(dir_.Wide(), L"", true, out));
  EXPECT_TRUE(out.empty());

  // The folder's own status cannot be read.
  out = {L"kept"};
  EXPECT_FALSE(base::ListFiles(dir_.Wide(std::string(300, 'n')), L"", false, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(FileListPosixTest, UnreadableFolderIsAFailureNotAnEmptyList) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ::chmod(dir_.Utf8("sub").c_str(), 0);
  std::vector<std::wstring> out = {L"kept"};
  EXPECT_FALSE(base::ListFiles(dir_.Wide(), L"", true, out));
  EXPECT_TRUE(out.empty());

  out = {L"kept"};
  EXPECT_FALSE(base::ListFiles(dir_.Wide("sub"), L"", false, out));
  EXPECT_TRUE(out.empty());
  ::chmod(dir_.Utf8("sub").c_str(), 0755);
}

}  // namespace
