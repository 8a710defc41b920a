#include "platform/shell.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32_text.h"

namespace platform {

bool ShellOpen(const std::string& path_utf8, std::string* error) {
  const std::wstring path = win32::FilePath(path_utf8);
  // Values up to 32 are failures (the call's historical error numbers).
  const auto rc = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc > 32) return true;
  if (error != nullptr) *error = win32::SystemMessage(GetLastError());
  return false;
}

}  // namespace platform
