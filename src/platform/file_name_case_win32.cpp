#include "platform/file_name_case.h"

#include "platform/win32_text.h"

namespace platform {

namespace {

// Whether the entry can be opened, a link followed to its end.
bool Follows(const std::wstring& path) {
  win32::Handle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.valid();
}

}  // namespace

std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  std::string found;
  FindExistingEntryIgnoringCase(dir, name, found);
  return found;
}

// The file system ignores case itself: the lookup gives the name as stored.
bool FindExistingEntryIgnoringCase(const std::string& dir, const std::string& name,
                                   std::string& found) {
  found = name;
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;
  const std::wstring path = win32::FilePath((dir.empty() ? "." : dir) + "\\" + name);
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  found = win32::Utf8(data.cFileName);
  return !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || Follows(path);
}

}  // namespace platform
