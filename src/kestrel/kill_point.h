#pragma once

// Named points of a run at which a test build of the program ends itself
// abruptly, as a power cut or a killed process would, so that tests can
// stop a migration at exactly that moment and check what the next run
// makes of it. In the program itself the points are nothing at all.
//
// The test build (kestrel_killable) defines KESTREL_KILL_POINTS and reads
// the environment variable "KESTREL_KILL_AT" as "<name>:<n>": the n-th time
// the point <name> is reached, the process is killed there.
//
// "KESTREL_DISK_FULL_AT", in the same form, fills the server's disk there
// instead and lets the run go on: when "KESTREL_DISK_FULL_FILE" names a
// file (on a small file system of the test's own), that file is written
// until the disk takes no more; otherwise the server's databases "QORA" and
// "Migration" are held at their present size, which the server reports as
// a full disk.
//
// "KESTREL_LEGACY_UNREADABLE_AT", in the same form, makes the legacy
// database "patient.db" unreadable there, as a disk that went away does:
// every later read of it fails with SQLite's I/O error.
//
// "KESTREL_SERVER_LOST_AT", in the same form, loses the connection to the
// server's main database "QORA" there, as the server ends a connection:
// every later call on it fails as on a broken link.
//
// "KESTREL_HOLD_AT", in the same form, with "KESTREL_HOLD_FIFO" naming a
// FIFO (on Windows a named pipe, "\\.\pipe\<name>"): there the process
// opens it and reads it to its end, so that it stays at the point, with all
// it holds, until the test that holds the other end closes it.

#ifdef KESTREL_KILL_POINTS

namespace kes {
void ReachKillPoint(const char* name);
}  // namespace kes

#define KES_KILL_POINT(name) ::kes::ReachKillPoint(name)

#else

#define KES_KILL_POINT(name) ((void)0)

#endif
