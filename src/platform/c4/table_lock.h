#pragma once

// The table lock: a run that will change a table holds an exclusive lock
// on its data file from open to close, so that no other run reads between
// its check and its write; runs that only read share the lock. Waiting for
// another holder is bounded, long enough for a burst of one-command runs
// to pass one after the other.

#include <chrono>

#include "platform/c4/error.h"
#include "platform/c4/raw_file.h"

namespace c4 {

enum class LockMode { kShared, kExclusive };

using LockDeadline = std::chrono::steady_clock::time_point;

// Tries until `deadline` (at least once). The lock ends when the file is
// closed. A timeout fails with e4lock and a sentence naming the file.
bool LockTable(const RawFile& file, LockMode mode, LockDeadline deadline, Error* err);

// Whether `file`'s path still names the open file: a layout conversion
// renames a new file over the old one while a waiter holds the old one open.
bool StillNamedByPath(const RawFile& file);

}  // namespace c4
