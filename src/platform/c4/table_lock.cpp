#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/c4/c4dll.h"
#include "platform/c4/table_lock.h"
#include "platform/c4/table_lock_range.h"
#include "platform/file_system.h"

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

using WaitStart = std::chrono::steady_clock::time_point;

bool TimedOut(const std::string& path, WaitStart start, Error* err) {
  std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", waited.count());
  return err->Fail(e4lock, path + " is in use by another program (waited " + seconds + " s for it)");
}

RangeResult TakeRange(const RawFile& file, LockRange range, LockMode mode, LockDeadline deadline,
                      Error* err) {
  RangeResult result = TryLockRange(file, range, mode, err);
  if (result != RangeResult::kBusy || std::chrono::steady_clock::now() >= deadline) return result;
  ReportWaiting(file, mode);
  return WaitLockRange(file, range, mode, deadline, err);
}

std::mutex granted_hook_mutex;
RangeGrantedHook granted_hook;

std::mutex gap_hook_mutex;
NameGapHook gap_hook;

void ReportNameGap(const std::string& path) {
  NameGapHook hook;
  {
    std::lock_guard<std::mutex> guard(gap_hook_mutex);
    hook = gap_hook;
  }
  if (hook) hook(path);
}

// Opens the file, trying again while the path names nothing, within the
// name-gap tolerance. A path that names something again may have ended its
// gap between the open and the look: it gets one more try. Any other
// failure, or one that outlasts the tolerance, is the open's own.
bool OpenAcrossNameGap(RawFile* file, const std::string& path, bool writable, Error* err) {
  const auto until = std::chrono::steady_clock::now() + NameGapTolerance();
  bool named_again = false;
  while (!file->Open(path, writable, err)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    platform::FileIdentity identity;
    if (platform::GetFileIdentity(path, identity)) {
      if (named_again) return false;
      named_again = true;
      continue;
    }
    ReportNameGap(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The wait of LockTable, counted from `start` in the message of a time-out.
bool LockTableSince(const RawFile& file, LockMode mode, LockDeadline deadline, WaitStart start,
                    Error* err) {
  // A writer keeps the turnstile while it waits for the table; a reader
  // only passes it, so readers never queue behind one another.
  RangeResult result = TakeRange(file, LockRange::kTurnstile, mode, deadline, err);
  if (result == RangeResult::kTaken) {
    if (mode == LockMode::kShared) UnlockRange(file, LockRange::kTurnstile);
    result = TakeRange(file, LockRange::kTable, mode, deadline, err);
    if (mode == LockMode::kExclusive) UnlockRange(file, LockRange::kTurnstile);
  }
  if (result == RangeResult::kBusy) return TimedOut(file.path(), start, err);
  return result == RangeResult::kTaken;
}

}  // namespace

void SetNameGapHook(NameGapHook hook) {
  std::lock_guard<std::mutex> guard(gap_hook_mutex);
  gap_hook = std::move(hook);
}

void SetLockWaitHook(LockWaitHook hook) {
  std::lock_guard<std::mutex> guard(hook_mutex);
  wait_hook = std::move(hook);
}

void SetRangeGrantedHook(RangeGrantedHook hook) {
  std::lock_guard<std::mutex> guard(granted_hook_mutex);
  granted_hook = std::move(hook);
}

void ReportRangeGranted() {
  RangeGrantedHook hook;
  {
    std::lock_guard<std::mutex> guard(granted_hook_mutex);
    hook = granted_hook;
  }
  if (hook) hook();
}

bool LockTable(const RawFile& file, LockMode mode, LockDeadline deadline, Error* err) {
  return LockTableSince(file, mode, deadline, std::chrono::steady_clock::now(), err);
}

bool OpenLocked(RawFile* file, const std::string& path, bool writable, LockMode mode,
                LockDeadline deadline, Error* err) {
  writable = writable || (mode == LockMode::kExclusive && ExclusiveLockNeedsWritableFile());
  const WaitStart start = std::chrono::steady_clock::now();
  for (;;) {
    if (!OpenAcrossNameGap(file, path, writable, err) || !LockTableSince(*file, mode, deadline, start, err)) {
      return false;
    }
    if (StillNamedByPath(*file)) return true;
    file->Close();
    // Each new table in the name's place is another wait, not a new one:
    // a run that keeps finding the name moved on gives up at the deadline.
    if (std::chrono::steady_clock::now() >= deadline) return TimedOut(path, start, err);
  }
}

}  // namespace c4
