// Folder listings holding what only Linux lets a test make: links and
// fifos, and the system's own text of a missing folder.

#include "platform/folder_listing.h"

#include <sys/stat.h>

#include <map>
#include <set>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using platform::ListedEntry;
using platform::ListedType;
using testing_support::TempDir;
using testing_support::WriteFile;

// The type readdir gives where it can, and a link's target's type; links
// are told as such.
TEST(FolderListingTest, ListsEveryEntryOnceWithItsType) {
  TempDir dir;
  WriteFile(dir.path() / "file", "x");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "folder", dir.path() / "to_folder");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  ASSERT_EQ(mkfifo(dir.Utf8("pipe").c_str(), 0600), 0);

  std::vector<ListedEntry> entries;
  ASSERT_TRUE(platform::ListFolder(dir.Utf8(), entries, nullptr));
  std::map<std::string, ListedType> types;
  std::set<std::string> links;
  for (const ListedEntry& entry : entries) {
    EXPECT_TRUE(types.emplace(entry.name, entry.type).second);
    if (entry.link) links.insert(entry.name);
  }
  const std::map<std::string, ListedType> expected = {
      {"file", ListedType::kFile},          {"folder", ListedType::kFolder},
      {"to_folder", ListedType::kFolder},   {"dangling", ListedType::kUnknown},
      {"pipe", ListedType::kOther},
  };
  EXPECT_EQ(types, expected);
  EXPECT_EQ(links, (std::set<std::string>{"to_folder", "dangling"}));
}

TEST(FolderListingTest, AMissingFolderIsNamedAsTheSystemNamesIt) {
  TempDir dir;
  std::vector<ListedEntry> entries;
  std::string error;
  EXPECT_FALSE(platform::ListFolder(dir.Utf8("missing"), entries, &error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
