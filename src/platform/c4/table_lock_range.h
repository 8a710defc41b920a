#pragma once

// The two byte ranges of the table lock, one service per system: taken
// without waiting, waited for until a deadline, given back. They lie far
// past any data a table file can hold, so that on systems whose locks keep
// out reads and writes they keep out other locks only.

#include <cstdint>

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

}  // namespace c4
