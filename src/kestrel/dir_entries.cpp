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

}  // namespace

bool ListDirEntries(const std::wstring& dir, std::vector<DirEntry>& entries,
                    std::string* error) {
  std::vector<platform::ListedEntry> listed;
  const bool complete = platform::ListFolder(base::WideToUtf8(dir), listed, error);
  entries.reserve(entries.size() + listed.size());
  for (const platform::ListedEntry& item : listed) {
    DirEntry entry;
    entry.name = base::Utf8ToWide(item.name);
    entry.path = base::JoinPath(dir, entry.name);
    entry.type = TypeOf(item.type);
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

bool ResolveExistingFixedName(const std::wstring& dir, const std::wstring& name,
                              std::wstring& path) {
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
