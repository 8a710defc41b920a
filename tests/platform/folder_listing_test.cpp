/*
 * Checks the portable promises of ListFolder: each entry appears once with its type, and a path
 * that cannot be opened is a failure.
 */
#include "platform/folder_listing.h"

#include <map>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using platform::ListedEntry;
using platform::ListedType;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FolderListingTest, ListsFilesAndFoldersOnceWithTheirType) {
  TempDir dir;
  WriteFile(dir.path() / "file", "x");
  WriteFile(dir.path() / "folder/inner", "y");
  std::vector<ListedEntry> entries;
  ASSERT_TRUE(platform::ListFolder(dir.Utf8(), entries, nullptr));
  std::map<std::string, ListedType> types;
  // emplace returns false for a second entry with the same name, so a duplicate fails here; the
  // map then compares the whole listing at once.
  for (const ListedEntry& entry : entries) EXPECT_TRUE(types.emplace(entry.name, entry.type).second);
  // Only the two top entries are expected: neither "." nor "..", nor "inner", which lies one level
  // down.
  const std::map<std::string, ListedType> expected = {{"file", ListedType::kFile},
                                                      {"folder", ListedType::kFolder}};
  EXPECT_EQ(types, expected);
}

TEST(FolderListingTest, AFolderThatCannotBeOpenedIsAnError) {
  TempDir dir;
  std::vector<ListedEntry> entries;
  std::string error;
  EXPECT_FALSE(platform::ListFolder(dir.Utf8("missing"), entries, &error));
  EXPECT_FALSE(error.empty());
  // An empty path fails too, here with no error text asked for.
  EXPECT_FALSE(platform::ListFolder("", entries, nullptr));
  EXPECT_TRUE(entries.empty());
}

}  // namespace
