/*
 * Lists a folder with FindFirstFileExW on dir\* and FindNextFileW, taking each entry's type from
 * the attributes the search returns. Only reparse points are opened, to read their target's
 * attributes. FIND_FIRST_EX_LARGE_FETCH asks for bigger batches per call.
 */
#include "platform/folder_listing.h"

#include "platform/win32_text.h"

namespace platform {

namespace {

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A link (reparse point) is followed: its target's type, unknown when the
// target is missing.
ListedType TypeOf(const std::string& dir, const WIN32_FIND_DATAW& data) {
  DWORD attributes = data.dwFileAttributes;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The open follows the link to its target, and backup semantics let a folder target open; a
    // missing target gives kUnknown.
    win32::Handle target(CreateFileW(win32::FilePath(dir + "\\" + win32::Utf8(data.cFileName)).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!target.valid() || !GetFileInformationByHandle(target.get(), &info)) return ListedType::kUnknown;
    attributes = info.dwFileAttributes;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ListedType::kFolder;
  // Folder is tested before device, and every other entry counts as kFile.
  if (attributes & FILE_ATTRIBUTE_DEVICE) return ListedType::kOther;
  return ListedType::kFile;
}

bool Fail(DWORD code, std::string* error) {
  if (error != nullptr) *error = win32::SystemMessage(code);
  return false;
}

}  // namespace

bool ListFolder(const std::string& dir, std::vector<ListedEntry>& entries, std::string* error) {
  // An empty path would search "\\*", the current drive's root.
  if (dir.empty()) return Fail(ERROR_PATH_NOT_FOUND, error);
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileExW(win32::FilePath(dir + "\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return Fail(GetLastError(), error);
  // code stays ERROR_NO_MORE_FILES unless FindNextFileW fails; then the comma expression stores
  // GetLastError and yields false to end the loop.
  DWORD code = ERROR_NO_MORE_FILES;
  do {
    // In a do-while, continue jumps to the condition, so skipping . and .. still fetches the next
    // entry.
    if (IsDotOrDotDot(data.cFileName)) continue;
    entries.push_back(ListedEntry{win32::Utf8(data.cFileName), TypeOf(dir, data),
                                  (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (FindNextFileW(search, &data) || (code = GetLastError(), false));
  FindClose(search);
  // Running out of entries is success, and any other stopping code is a failure that keeps the
  // entries already read.
  return code == ERROR_NO_MORE_FILES || Fail(code, error);
}

}  // namespace platform
