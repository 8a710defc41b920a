#include <io.h>

#include <thread>

#include "platform/c4/c4dll.h"
#include "platform/c4/table_lock.h"
#include "platform/c4/table_lock_range.h"
#include "platform/win32_text.h"

// Byte-range locks of the file handle: each run's open of the table has
// its own, so threads of one process exclude one another as processes do.

namespace c4 {

namespace {

// The table's handle is opened for plain (not overlapped) reads and
// writes, on which a lock wait cannot be given up at a deadline: the wait
// tries again in short steps. It no longer starves a writer, since the
// turnstile keeps new readers out while the writer waits.
constexpr auto kLockPollStep = std::chrono::milliseconds(5);

HANDLE HandleOf(const RawFile& file) { return reinterpret_cast<HANDLE>(_get_osfhandle(file.fd())); }

OVERLAPPED RangeStart(LockRange range) {
  OVERLAPPED at = {};
  const uint64_t offset = LockRangeOffset(range);
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool SameObject(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

RangeResult TryLockRange(const RawFile& file, LockRange range, LockMode mode, Error* err) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  OVERLAPPED at = RangeStart(range);
  if (LockFileEx(HandleOf(file), flags, 0, 1, 0, &at)) return RangeResult::kTaken;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return RangeResult::kBusy;
  err->Fail(e4lock, "cannot lock " + file.path() + ": " + platform::win32::SystemMessage(code));
  return RangeResult::kFailed;
}

RangeResult WaitLockRange(const RawFile& file, LockRange range, LockMode mode, LockDeadline deadline,
                          Error* err) {
  for (;;) {
    std::this_thread::sleep_for(kLockPollStep);
    const RangeResult result = TryLockRange(file, range, mode, err);
    if (result == RangeResult::kTaken) ReportRangeGranted();
    if (result != RangeResult::kBusy || std::chrono::steady_clock::now() >= deadline) return result;
  }
}

void UnlockRange(const RawFile& file, LockRange range) {
  OVERLAPPED at = RangeStart(range);
  UnlockFileEx(HandleOf(file), 0, 1, 0, &at);
}

bool ExclusiveLockNeedsWritableFile() { return false; }

// Two renames apart, even on a loaded machine.
std::chrono::milliseconds NameGapTolerance() { return std::chrono::milliseconds(2000); }

bool StillNamedByPath(const RawFile& file) {
  platform::win32::Handle named(CreateFileW(platform::win32::FilePath(file.path()).c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return named.valid() && SameObject(HandleOf(file), named.get());
}

}  // namespace c4
