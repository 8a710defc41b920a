#include <cstdio>
#include <mutex>

#include "platform/c4/c4dll.h"
#include "platform/c4/table_lock.h"
#include "platform/c4/table_lock_range.h"

namespace c4 {

namespace {

std::mutex hook_mutex;
LockWaitHook wait_hook;

void ReportWaiting(const RawFile& file, LockMode mode) {
  LockWaitHook hook;
  {
    std::lock_guard<std::mutex> guard(hook_mutex);
    hook = wait_hook;
  }
  if (hook) hook(file.path(), mode);
}

bool TimedOut(const RawFile& file, std::chrono::steady_clock::time_point start, Error* err) {
  std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", waited.count());
  return err->Fail(e4lock, file.path() + " is in use by another program (waited " + seconds +
                               " s for it)");
}

RangeResult TakeRange(const RawFile& file, LockRange range, LockMode mode, LockDeadline deadline,
                      Error* err) {
  RangeResult result = TryLockRange(file, range, mode, err);
  if (result != RangeResult::kBusy || std::chrono::steady_clock::now() >= deadline) return result;
  ReportWaiting(file, mode);
  return WaitLockRange(file, range, mode, deadline, err);
}

}  // namespace

void SetLockWaitHook(LockWaitHook hook) {
  std::lock_guard<std::mutex> guard(hook_mutex);
  wait_hook = std::move(hook);
}

bool LockTable(const RawFile& file, LockMode mode, LockDeadline deadline, Error* err) {
  const auto start = std::chrono::steady_clock::now();
  // A writer keeps the turnstile while it waits for the table; a reader
  // only passes it, so readers never queue behind one another.
  RangeResult result = TakeRange(file, LockRange::kTurnstile, mode, deadline, err);
  if (result == RangeResult::kTaken) {
    if (mode == LockMode::kShared) UnlockRange(file, LockRange::kTurnstile);
    result = TakeRange(file, LockRange::kTable, mode, deadline, err);
    if (mode == LockMode::kExclusive) UnlockRange(file, LockRange::kTurnstile);
  }
  if (result == RangeResult::kBusy) return TimedOut(file, start, err);
  return result == RangeResult::kTaken;
}

bool OpenLocked(RawFile* file, const std::string& path, bool writable, LockMode mode,
                LockDeadline deadline, Error* err) {
  writable = writable || (mode == LockMode::kExclusive && ExclusiveLockNeedsWritableFile());
  for (;;) {
    if (!file->Open(path, writable, err) || !LockTable(*file, mode, deadline, err)) return false;
    if (StillNamedByPath(*file)) return true;
    file->Close();
  }
}

}  // namespace c4
