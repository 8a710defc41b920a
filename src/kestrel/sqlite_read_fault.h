#pragma once

// A disk that goes away under an open SQLite database, for the test builds:
// once triggered, every read of a watched database fails with SQLite's I/O
// error, as it does when the file's disk is gone. Only the test builds
// compile sqlite_read_fault.cpp.

namespace kes {

// Puts a file layer over SQLite's default one and makes it the default, so
// that the databases opened from now on whose file name ends with
// `file_name` are watched. Once per process; later calls change nothing.
void InstallSqliteReadFault(const char* file_name);

// Whether the reads of the watched databases fail from now on.
void SetSqliteReadFault(bool failing);

}  // namespace kes
