#pragma once

// The two byte ranges of the table lock, one service per system: taken
// without waiting, waited for until a deadline, given back. They lie far
// past any data a table file can hold, so that on systems whose locks keep
// out reads and writes they keep out other locks only.

#include <cstdint>
#include <functional>

#include "platform/c4/table_lock.h"

namespace c4 {

enum class LockRange { kTable = 0, kTurnstile = 1 };

constexpr uint64_t kLockRangeBase = 0x7FFFFFFF00000000ULL;

inline uint64_t LockRangeOffset(LockRange range) {
  return kLockRangeBase + static_cast<uint64_t>(range);
}

enum class RangeResult { kTaken, kBusy, kFailed };

// One try; kFailed (with `err` set) for an error other than a holder.
RangeResult TryLockRange(const RawFile& file, LockRange range, LockMode mode, Error* err);

// Waits for the range until `deadline`; kBusy when it passed first.
RangeResult WaitLockRange(const RawFile& file, LockRange range, LockMode mode, LockDeadline deadline,
                          Error* err);

void UnlockRange(const RawFile& file, LockRange range);

// Called by WaitLockRange when the system has granted the range it waited
// for, before the wait takes note of it; on POSIX on the thread that waits
// and that is cancelled at the deadline. Tests hold that thread there, at a
// cancellation point, to stand for a cancel that lands just as the system
// grants the lock. An empty hook removes it.
using RangeGrantedHook = std::function<void()>;
void SetRangeGrantedHook(RangeGrantedHook hook);
void ReportRangeGranted();

}  // namespace c4
