#pragma once

// The table lock: a run that will change a table holds an exclusive lock
// on its data file from open to close, so that no other run reads between
// its check and its write; runs that only read share the lock.
//
// Waiting is first come, first served between writers and the runs that
// start after them: a writer takes a second lock, the turnstile, before it
// waits for the table, and holds it until it has the table; every run
// passes the turnstile before it asks for the table. So readers that
// overlap one another cannot keep a writer out for ever: once a writer
// waits, new readers wait behind it. Readers and writers wait under the
// same bound (the caller's deadline).

#include <chrono>
#include <functional>
#include <string>

#include "platform/c4/error.h"
#include "platform/c4/raw_file.h"

namespace c4 {

enum class LockMode { kShared, kExclusive };

using LockDeadline = std::chrono::steady_clock::time_point;

// Waits until `deadline` (tries at least once). The lock ends when the file
// is closed. A timeout fails with e4lock and a sentence naming the file.
bool LockTable(const RawFile& file, LockMode mode, LockDeadline deadline, Error* err);

// Whether `file`'s path still names the open file: a layout conversion
// renames a new file over the old one while a waiter holds the old one open.
bool StillNamedByPath(const RawFile& file);

// Called, on the waiting thread, each time a lock call finds the lock (or
// the turnstile) taken and is about to wait for it: tests use it to know
// that a run is queued. An empty hook removes it.
using LockWaitHook = std::function<void(const std::string& path, LockMode mode)>;
void SetLockWaitHook(LockWaitHook hook);

}  // namespace c4
