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
// waits, new readers wait behind it. Writers that start while a writer
// waits are not served in the order they started: which of them passes the
// turnstile next is the system's choice. Readers and writers wait under the
// same bound (the caller's deadline), and a wait given up holds nothing.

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

// Opens the file at `path` and locks it as LockTable does. The lock is
// always on the file the path names: when another run renamed a new file
// over the path while this one waited for the old one (a layout conversion
// does), the new one is opened and locked instead. The file is opened for
// writing when `writable`, and where the system grants the exclusive lock
// only on a file open for writing (POSIX write locks), also for that lock;
// such a file is never written through. Waits for the tables that took
// the path's name one after another count as one: the deadline is the
// bound of them all.
bool OpenLocked(RawFile* file, const std::string& path, bool writable, LockMode mode,
                LockDeadline deadline, Error* err);

// Whether the system grants the exclusive lock only on a file open for
// writing.
bool ExclusiveLockNeedsWritableFile();

// Windows puts a new table file in an old one's place in two steps
// (platform/file_swap.h), and for that moment the name may name nothing. An
// OpenLocked that finds nothing at the path tries again for at most this
// long (nothing where the exchange is one step), so that a run started
// while another converts the table does not take it for missing.
std::chrono::milliseconds NameGapTolerance();

// Called each time OpenLocked finds nothing at the path and is about to try
// again: tests use it to end the gap. An empty hook removes it.
using NameGapHook = std::function<void(const std::string& path)>;
void SetNameGapHook(NameGapHook hook);

// Whether `file`'s path still names the open file.
bool StillNamedByPath(const RawFile& file);

// Called, on the waiting thread, each time a lock call finds the lock (or
// the turnstile) taken and is about to wait for it: tests use it to know
// that a run is queued. An empty hook removes it.
using LockWaitHook = std::function<void(const std::string& path, LockMode mode)>;
void SetLockWaitHook(LockWaitHook hook);

}  // namespace c4
