#include "platform/special_folder.h"

#include <windows.h>
#include <shlobj.h>

namespace platform {

bool GetSpecialFolderPath(int csidl, std::wstring* out) {
  if (csidl != kCsidlCommonAppData && csidl != kCsidlCommonDocuments) return false;
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return false;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  *out = path;
  return true;
}

}  // namespace platform
