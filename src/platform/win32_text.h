#pragma once

// What the Win32 twins share: the project's paths and texts are UTF-8, the
// system's wide calls take UTF-16, and a failed call is told by the
// system's own message. Included only by *_win32.cpp files.

#include <windows.h>

#include <string>

namespace platform {
namespace win32 {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// `utf8` for the wide file calls: "/" turned into "\", and a path of
// MAX_PATH characters or more made absolute with the "\\?\" prefix, which
// lifts the limit (archives nest patient folders deep enough to pass it).
std::wstring FilePath(const std::string& utf8);

// The system's message for a GetLastError() code, without line breaks and
// without a final full stop.
std::string SystemMessage(DWORD code);

// Closes a handle on scope exit.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace win32
}  // namespace platform
