/*
 * Checks the folder listing that lookups in a patient folder rest on. ListDirEntries gives each
 * entry its name, type and separator-joined path. FindFixedEntry picks from a listing the entry a
 * disk lookup would pick. While a ListedFolderScope lives, ResolveExistingFixedName answers for
 * that folder from a listing taken earlier, even after the disk has changed.
 */
#include "kestrel/dir_entries.h"

#include <iterator>
#include <map>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using kes::DirEntry;
using kes::EntryType;
using testing_support::SystemWide;
using testing_support::TempDir;
using testing_support::WriteFile;

// Keyed by name, so the listing's order does not matter.
std::map<std::wstring, EntryType> TypesByName(const std::vector<DirEntry>& entries) {
  std::map<std::wstring, EntryType> types;
  for (const DirEntry& entry : entries) types[entry.name] = entry.type;
  return types;
}

// The plain entries of a patient folder, each with its path joined with the
// system's separator.
TEST(ListDirEntriesTest, GivesEachEntryItsTypeAndPath) {
  TempDir dir;
  WriteFile(dir.path() / "P" / "FILEDATA.TXT", "x");
  // The name is written as UTF-8 bytes and must come back decoded as wide text.
  WriteFile(dir.path() / "P" / "\xC3\xA9t\xC3\xA9.jpg", "x");
  fs::create_directory(dir.path() / "P" / ".trq_data");

  std::vector<DirEntry> entries;
  // The sentinel shows that a successful listing writes nothing into the error.
  std::string error = "untouched";
  ASSERT_TRUE(kes::ListDirEntries(dir.Wide("P"), entries, &error));
  EXPECT_EQ(error, "untouched");
  const std::map<std::wstring, EntryType> expected = {
      {L"FILEDATA.TXT", EntryType::kFile},
      {L"\u00e9t\u00e9.jpg", EntryType::kFile},
      {L".trq_data", EntryType::kFolder},
  };
  EXPECT_EQ(TypesByName(entries), expected);  // no "." or ".."
  for (const DirEntry& entry : entries) {
    EXPECT_EQ(entry.path, SystemWide(dir, "P/") + entry.name);
  }
}

TEST(ListDirEntriesTest, AnEmptyFolderListsNothing) {
  TempDir dir;
  fs::create_directory(dir.path() / "P");
  std::vector<DirEntry> entries;
  EXPECT_TRUE(kes::ListDirEntries(dir.Wide("P"), entries, nullptr));
  EXPECT_TRUE(entries.empty());
}

// A listing answers as a lookup on disk would: the exact name first, else
// the first listed in another letter case.
TEST(FindFixedEntryTest, FindsTheNameAsTheFolderLookupWould) {
  const std::vector<DirEntry> listing = {
      {L"filedata.txt", L"P/filedata.txt", EntryType::kFile},
      {L"FileData.Txt", L"P/FileData.Txt", EntryType::kFile},
      {L"FILEDATA.TXT", L"P/FILEDATA.TXT", EntryType::kUnknown},
      {L"\u00c9T\u00c9", L"P/\u00c9T\u00c9", EntryType::kFolder},
  };
  // An exact match wins over earlier case-folded ones: listing[2] is returned, though [0] and [1]
  // come first and its type is kUnknown.
  EXPECT_EQ(kes::FindFixedEntry(listing, L"FILEDATA.TXT"), &listing[2]);
  // With no exact match, the first entry equal after ASCII folding, listing[0], is returned.
  EXPECT_EQ(kes::FindFixedEntry(listing, L"filedata.TXT"), &listing[0]);
  EXPECT_EQ(kes::FindFixedEntry(listing, L"\u00c9t\u00c9"), &listing[3]);
  EXPECT_EQ(kes::FindFixedEntry(listing, L"\u00e9T\u00e9"), nullptr);  // only ASCII folds
  EXPECT_EQ(kes::FindFixedEntry(listing, L"PQPAT.JPG"), nullptr);
  EXPECT_EQ(kes::FindFixedEntry({}, L"PQPAT.JPG"), nullptr);
}

// Inside a scope the folder's listing answers, not the disk; outside, and
// for other folders, the disk does.
TEST(ListDirEntriesTest, ListedFolderScopeAnswersFromTheListing) {
  TempDir dir;
  WriteFile(dir.path() / "P/pqpat.jpg", "photo");
  fs::create_directories(dir.path() / "Q");
  WriteFile(dir.path() / "Q/PQPAT.JPG", "photo");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(kes::ListDirEntries(dir.Wide("P"), entries, nullptr));
  // The disk changes after the listing: the old name is gone and an uppercase file is new, so the
  // scope's answers can be told from the disk's.
  fs::remove(dir.path() / "P/pqpat.jpg");
  WriteFile(dir.path() / "P/PQPAT.JPG", "later");
  std::wstring path;
  {
    const std::wstring folder = dir.Wide("P");
    const kes::ListedFolderScope listed(folder, entries);
    EXPECT_TRUE(kes::ResolveExistingFixedName(dir.Wide("P"), L"PQPAT.JPG", path));
    EXPECT_EQ(path, SystemWide(dir, "P/pqpat.jpg"));
    // False for a name not listed, yet path still holds the folder joined with the asked name.
    EXPECT_FALSE(kes::ResolveExistingFixedName(dir.Wide("P"), L"FILEDATA.TXT", path));
    EXPECT_EQ(path, SystemWide(dir, "P/FILEDATA.TXT"));
    // Q is not the scope's folder, so the disk answers.
    EXPECT_TRUE(kes::ResolveExistingFixedName(dir.Wide("Q"), L"pqpat.jpg", path));
    EXPECT_EQ(path, SystemWide(dir, "Q/PQPAT.JPG"));
  }
  // Once the scope has ended, the disk's current name is found.
  EXPECT_TRUE(kes::ResolveExistingFixedName(dir.Wide("P"), L"PQPAT.JPG", path));
  EXPECT_EQ(path, SystemWide(dir, "P/PQPAT.JPG"));
}

}  // namespace
