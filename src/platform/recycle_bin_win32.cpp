#include "platform/recycle_bin.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "platform/win32_text.h"

namespace platform {

namespace {

// The shell's file operations take a full path without the "\\?\"
// prefix, in a list ended by two NULs.
std::vector<wchar_t> FullPathList(const std::string& path) {
  std::wstring wide = win32::Wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  while (wide.size() > 3 && wide.back() == L'\\') wide.pop_back();
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::vector<wchar_t> full(n + 2, L'\0');
  if (n == 0 || GetFullPathNameW(wide.c_str(), n, full.data(), nullptr) == 0) {
    full.assign(wide.begin(), wide.end());
    full.push_back(L'\0');
    full.push_back(L'\0');
  }
  return full;
}

}  // namespace

bool MoveToRecycleBin(const std::string& path, std::string* error) {
  if (GetFileAttributesW(win32::FilePath(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (error != nullptr) *error = win32::SystemMessage(GetLastError());
    return false;
  }
  std::vector<wchar_t> from = FullPathList(path);
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.data();
  // No question, no progress, no error dialog: nobody may have to answer.
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  const int rc = SHFileOperationW(&operation);
  if (rc == 0 && !operation.fAnyOperationsAborted) return true;
  if (error != nullptr) {
    *error = operation.fAnyOperationsAborted ? "the move to the recycle bin was cancelled"
                                             : "the move to the recycle bin failed (error " + std::to_string(rc) + ")";
  }
  return false;
}

}  // namespace platform
