#include "kestrel/dir_entries.h"

#include <sys/stat.h>

#include <map>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using kes::DirEntry;
using kes::EntryType;
using testing_support::TempDir;
using testing_support::WriteFile;

std::map<std::wstring, EntryType> TypesByName(const std::vector<DirEntry>& entries) {
  std::map<std::wstring, EntryType> types;
  for (const DirEntry& entry : entries) types[entry.name] = entry.type;
  return types;
}

// Every kind of entry a patient folder may hold, links followed as a stat
// would follow them.
TEST(ListDirEntriesTest, GivesEachEntryItsTypeWithLinksFollowed) {
  TempDir dir;
  WriteFile(dir.path() / "P" / "FILEDATA.TXT", "x");
  WriteFile(dir.path() / "P" / "\xC3\xA9t\xC3\xA9.jpg", "x");
  fs::create_directory(dir.path() / "P" / ".trq_data");
  fs::create_symlink(dir.path() / "P" / "FILEDATA.TXT", dir.path() / "P" / "to_file");
  fs::create_symlink(dir.path() / "P" / ".trq_data", dir.path() / "P" / "to_folder");
  fs::create_symlink(dir.path() / "P" / "gone", dir.path() / "P" / "dangling");
  ASSERT_EQ(mkfifo(dir.Utf8("P/pipe").c_str(), 0600), 0);

  std::vector<DirEntry> entries;
  std::string error = "untouched";
  ASSERT_TRUE(kes::ListDirEntries(dir.Wide("P"), entries, &error));
  EXPECT_EQ(error, "untouched");
  const std::map<std::wstring, EntryType> expected = {
      {L"FILEDATA.TXT", EntryType::kFile},   {L"\u00e9t\u00e9.jpg", EntryType::kFile},
      {L".trq_data", EntryType::kFolder},    {L"to_file", EntryType::kFile},
      {L"to_folder", EntryType::kFolder},    {L"dangling", EntryType::kUnknown},
      {L"pipe", EntryType::kOther},
  };
  EXPECT_EQ(TypesByName(entries), expected);  // no "." or ".."
  for (const DirEntry& entry : entries) {
    EXPECT_EQ(entry.path, dir.Wide("P") + L"/" + entry.name);
  }
}

TEST(ListDirEntriesTest, AnEmptyFolderListsNothing) {
  TempDir dir;
  fs::create_directory(dir.path() / "P");
  std::vector<DirEntry> entries;
  EXPECT_TRUE(kes::ListDirEntries(dir.Wide("P"), entries, nullptr));
  EXPECT_TRUE(entries.empty());
}

TEST(ListDirEntriesTest, AFolderThatCannotBeListedIsAnErrorWithTheSystemsMessage) {
  TempDir dir;
  WriteFile(dir.path() / "file", "x");
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"missing", "No such file or directory"},
      {"file", "Not a directory"},
  };
  for (const auto& c : cases) {
    std::vector<DirEntry> entries;
    std::string error;
    EXPECT_FALSE(kes::ListDirEntries(dir.Wide(c.path), entries, &error)) << c.path;
    EXPECT_EQ(error, c.message) << c.path;
    EXPECT_TRUE(entries.empty()) << c.path;
    EXPECT_FALSE(kes::ListDirEntries(dir.Wide(c.path), entries, nullptr)) << c.path;
  }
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
  EXPECT_EQ(kes::FindFixedEntry(listing, L"FILEDATA.TXT"), &listing[2]);
  EXPECT_EQ(kes::FindFixedEntry(listing, L"filedata.TXT"), &listing[0]);
  EXPECT_EQ(kes::FindFixedEntry(listing, L"\u00c9t\u00c9"), &listing[3]);
  EXPECT_EQ(kes::FindFixedEntry(listing, L"\u00e9T\u00e9"), nullptr);  // only ASCII folds
  EXPECT_EQ(kes::FindFixedEntry(listing, L"PQPAT.JPG"), nullptr);
  EXPECT_EQ(kes::FindFixedEntry({}, L"PQPAT.JPG"), nullptr);
}

}  // namespace
