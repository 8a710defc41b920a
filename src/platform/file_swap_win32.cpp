#include "platform/file_swap.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/win32_text.h"

namespace platform {

namespace {

bool Fail(const std::string& what, std::string* error) {
  const DWORD code = GetLastError();
  if (error) *error = what + ": " + win32::SystemMessage(code);
  return false;
}

std::mutex replace_hook_mutex;
ReplaceWaitHook replace_hook;

void ReportReplaceWait(const std::string& to) {
  ReplaceWaitHook hook;
  {
    std::lock_guard<std::mutex> guard(replace_hook_mutex);
    hook = replace_hook;
  }
  if (hook) hook(to);
}

// What Windows answers when the file to be replaced is open elsewhere
// (access denied when every holder shares it for deletion, a sharing
// violation when one does not).
bool HeldByAnother(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION; }

}  // namespace

// Windows has no exchange of two names in one step. ReplaceFileW puts `a`
// in `b`'s place in one step, keeping `b` under a backup name, which then
// takes `a`'s name: `a` alone is missing for that moment, `b` never is.
bool ExchangeFiles(const std::string& a, const std::string& b, std::string* error, void (*between)()) {
  const std::string backup = a + ".exchange";
  if (!ReplaceFileW(win32::FilePath(b).c_str(), win32::FilePath(a).c_str(), win32::FilePath(backup).c_str(),
                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return Fail("cannot exchange " + a + " and " + b, error);
  }
  if (between) between();
  if (!MoveFileExW(win32::FilePath(backup).c_str(), win32::FilePath(a).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return Fail("cannot exchange " + a + " and " + b, error);
  }
  return true;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to, std::string* error) {
  if (MoveFileExW(win32::FilePath(from).c_str(), win32::FilePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  return Fail("cannot rename " + from + " to " + to, error);
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string* error) {
  constexpr auto kHeldWait = std::chrono::seconds(2);
  const auto until = std::chrono::steady_clock::now() + kHeldWait;
  const std::wstring wide_from = win32::FilePath(from), wide_to = win32::FilePath(to);
  while (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    if (!HeldByAnother(code) || std::chrono::steady_clock::now() >= until) {
      SetLastError(code);
      return Fail("cannot rename " + from + " to " + to, error);
    }
    ReportReplaceWait(to);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void SetReplaceWaitHook(ReplaceWaitHook hook) {
  std::lock_guard<std::mutex> guard(replace_hook_mutex);
  replace_hook = std::move(hook);
}

// A folder opens only with backup semantics, and flushing its handle writes
// its entries out. Windows may refuse the write access that flush needs on a
// folder; the entries are then in the file system's journal already, which
// is all a folder's flush could add, so that refusal is not a failure.
bool SyncToDisk(const std::string& path, std::string* error) {
  const std::wstring wide = win32::FilePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail("cannot open " + path, error);
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  win32::Handle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return folder || Fail("cannot open " + path, error);
  if (!FlushFileBuffers(file.get()) && !folder) return Fail("cannot write " + path + " to disk", error);
  return true;
}

bool SyncVolume(const std::string& path, std::string* error) {
  wchar_t mount[MAX_PATH];
  if (!GetVolumePathNameW(win32::FilePath(path).c_str(), mount, MAX_PATH)) {
    return Fail("cannot find the volume of " + path, error);
  }
  // "C:\" names the volume's root folder, "\\.\C:" the volume itself.
  std::wstring name = mount;
  if (name.rfind(L"\\\\?\\", 0) == 0) name.erase(0, 4);
  if (!name.empty() && name.back() == L'\\') name.pop_back();
  win32::Handle device(CreateFileW((L"\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device.valid()) return Fail("cannot open the volume of " + path, error);
  if (!FlushFileBuffers(device.get())) return Fail("cannot write the volume of " + path + " to disk", error);
  return true;
}

}  // namespace platform
