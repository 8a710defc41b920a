// What only Linux lets a folder hold: links (followed as a stat would
// follow them), FIFOs and names that are no UTF-8; and Linux's own texts
// of the errors of a listing.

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

TEST(ListDirEntriesTest, GivesLinksAndFifosTheirTypesWithLinksFollowed) {
  TempDir dir;
  WriteFile(dir.path() / "P" / "FILEDATA.TXT", "x");
  fs::create_directory(dir.path() / "P" / ".trq_data");
  fs::create_symlink(dir.path() / "P" / "FILEDATA.TXT", dir.path() / "P" / "to_file");
  fs::create_symlink(dir.path() / "P" / ".trq_data", dir.path() / "P" / "to_folder");
  fs::create_symlink(dir.path() / "P" / "gone", dir.path() / "P" / "dangling");
  ASSERT_EQ(mkfifo(dir.Utf8("P/pipe").c_str(), 0600), 0);

  std::vector<DirEntry> entries;
  ASSERT_TRUE(kes::ListDirEntries(dir.Wide("P"), entries, nullptr));
  std::map<std::wstring, EntryType> types;
  for (const DirEntry& entry : entries) {
    types[entry.name] = entry.type;
    EXPECT_EQ(entry.path, dir.Wide("P") + L"/" + entry.name);
  }
  const std::map<std::wstring, EntryType> expected = {
      {L"FILEDATA.TXT", EntryType::kFile}, {L".trq_data", EntryType::kFolder},
      {L"to_file", EntryType::kFile},      {L"to_folder", EntryType::kFolder},
      {L"dangling", EntryType::kUnknown},  {L"pipe", EntryType::kOther},
  };
  EXPECT_EQ(types, expected);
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

}  // namespace
