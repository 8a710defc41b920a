#include "kestrel/dir_entries.h"

#include <boost/filesystem/operations.hpp>

#include "base/code_page.h"
#include "base/path.h"
#include "base/string_util.h"
#include "platform/file_name_case.h"
#include "platform/folder_listing.h"

namespace fs = boost::filesystem;

namespace kes {

namespace {

// Wide paths reach the file system as UTF-8 bytes, whatever the locale.
fs::path ToFsPath(const std::wstring& path) { return fs::path(base::WideToUtf8(path)); }

EntryType TypeOf(const fs::file_status& status) {
  switch (status.type()) {
    case fs::regular_file:
      return EntryType::kFile;
    case fs::directory_file:
      return EntryType::kFolder;
    case fs::status_error:
    case fs::file_not_found:
      return EntryType::kUnknown;
    default:
      return EntryType::kOther;
  }
}

EntryType TypeOf(platform::ListedType type) {
  switch (type) {
    case platform::ListedType::kFile:
      return EntryType::kFile;
    case platform::ListedType::kFolder:
      return EntryType::kFolder;
    case platform::ListedType::kOther:
      return EntryType::kOther;
    case platform::ListedType::kUnknown:
      break;
  }
  return EntryType::kUnknown;
}

// The length of the valid UTF-8 sequence at text[i], 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF, a cut-off sequence).
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Decodes a name read from disk. Bytes that are no valid UTF-8 are shown as
// "\xHH"; the result is then false, as the text names nothing on disk.
bool DecodeEntryName(const std::string& bytes, std::wstring& name) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  size_t valid_end = 0;
  while (valid_end < bytes.size()) {
    const size_t length = Utf8SequenceAt(bytes, valid_end);
    if (length == 0) break;
    valid_end += length;
  }
  if (valid_end == bytes.size()) {
    name = base::Utf8ToWide(bytes);
    return true;
  }
  name.clear();
  for (size_t i = 0, run = 0; i <= bytes.size();) {
    const size_t length = i < bytes.size() ? Utf8SequenceAt(bytes, i) : 0;
    if (length != 0) {
      i += length;
      continue;
    }
    name += base::Utf8ToWide(bytes.substr(run, i - run));
    if (i == bytes.size()) break;
    const unsigned char bad = static_cast<unsigned char>(bytes[i]);
    name += {L'\\', L'x', kHex[bad >> 4], kHex[bad & 0x0F]};
    run = ++i;
  }
  return false;
}

// `dir` joined with an entry's name. An escaped name may begin with the
// backslash of its escape, which a join would take for a separator of its
// own: the separator comes from joining a placeholder.
std::wstring JoinEntryName(const std::wstring& dir, const std::wstring& name) {
  std::wstring path = base::JoinPath(dir, L"_");
  path.pop_back();
  return path + name;
}

}  // namespace

bool ListDirEntries(const std::wstring& dir, std::vector<DirEntry>& entries,
                    std::string* error) {
  std::vector<platform::ListedEntry> listed;
  const bool complete = platform::ListFolder(base::WideToUtf8(dir), listed, error);
  entries.reserve(entries.size() + listed.size());
  for (const platform::ListedEntry& item : listed) {
    DirEntry entry;
    entry.name_decoded = DecodeEntryName(item.name, entry.name);
    entry.path = JoinEntryName(dir, entry.name);
    entry.type = TypeOf(item.type);
    entry.link = item.link;
    entries.push_back(std::move(entry));
  }
  return complete;
}

EntryType GetEntryType(const std::wstring& path) {
  boost::system::error_code ec;
  const fs::file_status status = fs::status(ToFsPath(path), ec);
  return ec ? EntryType::kUnknown : TypeOf(status);
}

std::wstring ResolveFixedName(const std::wstring& dir, const std::wstring& name) {
  const std::string found = platform::FindEntryIgnoringCase(base::WideToUtf8(dir), base::WideToUtf8(name));
  return base::JoinPath(dir, base::Utf8ToWide(found));
}

namespace {

thread_local const ListedFolderScope* listed_folder = nullptr;

}  // namespace

ListedFolderScope::ListedFolderScope(const std::wstring& dir, const std::vector<DirEntry>& entries)
    : dir_(dir), entries_(entries), outer_(listed_folder) {
  listed_folder = this;
}

ListedFolderScope::~ListedFolderScope() { listed_folder = outer_; }

bool ResolveExistingFixedName(const std::wstring& dir, const std::wstring& name,
                              std::wstring& path) {
  if (listed_folder != nullptr && listed_folder->dir() == dir) {
    const DirEntry* entry = FindFixedEntry(listed_folder->entries(), name);
    path = entry != nullptr ? entry->path : base::JoinPath(dir, name);
    return entry != nullptr && entry->type != EntryType::kUnknown;
  }
  std::string found;
  const bool exists =
      platform::FindExistingEntryIgnoringCase(base::WideToUtf8(dir), base::WideToUtf8(name), found);
  path = base::JoinPath(dir, base::Utf8ToWide(found));
  return exists;
}

const DirEntry* FindFixedEntry(const std::vector<DirEntry>& entries, const std::wstring& name) {
  const DirEntry* other_case = nullptr;
  for (const DirEntry& entry : entries) {
    if (entry.name == name) return &entry;
    if (other_case == nullptr && base::AsciiIEquals(entry.name, name)) other_case = &entry;
  }
  return other_case;
}

std::wstring LastPathElement(const std::wstring& path) {
  const size_t end = path.find_last_not_of(L"/\\");
  if (end == std::wstring::npos) return L"";
  const size_t slash = path.find_last_of(L"/\\", end);
  const size_t begin = slash == std::wstring::npos ? 0 : slash + 1;
  return path.substr(begin, end + 1 - begin);
}

}  // namespace kes
