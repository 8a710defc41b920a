#include "kestrel/dir_entries.h"

#include <sys/stat.h>

#include <iterator>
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

// A name that is no valid UTF-8 shows each undecodable byte as "\xHH" and
// is marked; valid names of any script stay exactly as they are.
TEST(ListDirEntriesTest, NamesThatAreNoUtf8AreShownEscapedAndMarked) {
  const struct {
    const char* bytes;
    const wchar_t* name;
    bool decoded;
  } cases[] = {
      {"plain", L"plain", true},
      {"\xC3\xA9l\xE8\xA1\x8C\xF0\x9F\x98\x80", L"\u00e9l\u884c\U0001F600", true},
      {"P\xFF" "1", L"P\\xff1", false},
      {"\xC3(", L"\\xc3(", false},                     // cut off
      {"\xC0\xAF", L"\\xc0\\xaf", false},              // overlong '/'
      {"a\xED\xA0\x80", L"a\\xed\\xa0\\x80", false},   // a surrogate
      {"\xF4\x90\x80\x80", L"\\xf4\\x90\\x80\\x80", false},  // past U+10FFFF
      {"\xE2\x82", L"\\xe2\\x82", false},              // cut off at the end
  };
  TempDir dir;
  for (const auto& c : cases) fs::create_directory(dir.path() / c.bytes);
  std::vector<DirEntry> entries;
  ASSERT_TRUE(kes::ListDirEntries(dir.Wide(), entries, nullptr));
  std::map<std::wstring, bool> decoded;
  for (const DirEntry& entry : entries) {
    decoded[entry.name] = entry.name_decoded;
    EXPECT_EQ(entry.path, dir.Wide() + L"/" + entry.name);
  }
  ASSERT_EQ(decoded.size(), std::size(cases));
  for (const auto& c : cases) {
    ASSERT_EQ(decoded.count(c.name), 1u) << c.bytes;
    EXPECT_EQ(decoded[c.name], c.decoded) << c.bytes;
  }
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
  fs::remove(dir.path() / "P/pqpat.jpg");
  WriteFile(dir.path() / "P/PQPAT.JPG", "later");
  std::wstring path;
  {
    const std::wstring folder = dir.Wide("P");
    const kes::ListedFolderScope listed(folder, entries);
    EXPECT_TRUE(kes::ResolveExistingFixedName(dir.Wide("P"), L"PQPAT.JPG", path));
    EXPECT_EQ(path, dir.Wide("P/pqpat.jpg"));
    EXPECT_FALSE(kes::ResolveExistingFixedName(dir.Wide("P"), L"FILEDATA.TXT", path));
    EXPECT_EQ(path, dir.Wide("P/FILEDATA.TXT"));
    EXPECT_TRUE(kes::ResolveExistingFixedName(dir.Wide("Q"), L"pqpat.jpg", path));
    EXPECT_EQ(path, dir.Wide("Q/PQPAT.JPG"));
  }
  EXPECT_TRUE(kes::ResolveExistingFixedName(dir.Wide("P"), L"PQPAT.JPG", path));
  EXPECT_EQ(path, dir.Wide("P/PQPAT.JPG"));
}
