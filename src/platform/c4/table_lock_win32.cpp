#include "platform/c4/table_lock.h"

#include <io.h>

#include <cstdio>
#include <thread>

#include "platform/c4/c4dll.h"
#include "platform/win32_text.h"

namespace c4 {

namespace {

// Short steps, so that a waiter takes a lock soon after it is free.
constexpr auto kLockPollStep = std::chrono::milliseconds(10);

// Windows' byte-range locks keep out reads and writes of the range, so the
// lock is taken on a byte far past any data a table file can hold: it
// keeps out other locks only, as an advisory lock does.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

HANDLE HandleOf(const RawFile& file) { return reinterpret_cast<HANDLE>(_get_osfhandle(file.fd())); }

bool SameObject(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

bool LockTable(const RawFile& file, LockMode mode, LockDeadline deadline, Error* err) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    OVERLAPPED at = {};
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(HandleOf(file), flags, 0, 1, 0, &at)) return true;
    const DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
      return err->Fail(e4lock, "cannot lock " + file.path() + ": " + platform::win32::SystemMessage(code));
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kLockPollStep);
  }
  std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", waited.count());
  return err->Fail(e4lock, file.path() + " is in use by another program (waited " + seconds +
                               " s for it)");
}

bool StillNamedByPath(const RawFile& file) {
  platform::win32::Handle named(CreateFileW(platform::win32::FilePath(file.path()).c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return named.valid() && SameObject(HandleOf(file), named.get());
}

}  // namespace c4
