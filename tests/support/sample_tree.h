#pragma once

// The small tree of files and folders that the tests of copies, moves and
// removals work on, in both builds.

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace testing_support {

inline void MakeTree(const boost::filesystem::path& root) {
  WriteFile(root / "a.txt", "a");
  WriteFile(root / "sub/b.txt", "b");
  WriteFile(root / "sub/deeper/c.txt", "c");
  boost::filesystem::create_directories(root / "empty");
}

inline void ExpectTree(const boost::filesystem::path& root) {
  EXPECT_EQ("a", ReadFile(root / "a.txt"));
  EXPECT_EQ("b", ReadFile(root / "sub/b.txt"));
  EXPECT_EQ("c", ReadFile(root / "sub/deeper/c.txt"));
  EXPECT_TRUE(boost::filesystem::is_directory(root / "empty"));
}

// Also a link whose target is gone.
inline bool Exists(const boost::filesystem::path& path) {
  return boost::filesystem::exists(boost::filesystem::symlink_status(path));
}

}  // namespace testing_support
