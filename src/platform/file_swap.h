#pragma once

// Replacing a set of files so that a failure at any step can be undone:
// two existing files trade places in one step, a file moves only to a name
// that is free, and files reach the disk before they take the place of
// others. Paths are UTF-8.

#include <functional>
#include <string>

namespace platform {

// `a` and `b` (both existing, same folder) trade names at once: nobody
// ever finds either name missing. `error` receives the system's message.
// Windows makes the exchange in two steps (platform/file_swap_win32.cpp);
// `between`, when given, runs between them, and on Linux after the one
// step: where a test build ends itself to leave what a cut there leaves.
bool ExchangeFiles(const std::string& a, const std::string& b, std::string* error,
                   void (*between)() = nullptr);

// Moves `from` to `to`, refused when `to` already names something.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, std::string* error);

// Moves `from` to `to`, replacing the file `to` names. Windows refuses to
// replace a file that another process has open, and a progress record is
// read without the table's lock (only to choose how to mend the table),
// for as long as a read of a few hundred bytes takes: while `to` is held,
// the move tries again, for at most two seconds.
bool RenameReplacing(const std::string& from, const std::string& to, std::string* error);

// Called each time RenameReplacing finds `to` held by another and is about
// to try again: tests use it to let go of the file. An empty hook removes
// it. Linux replaces a file that is open at once, and never calls it.
using ReplaceWaitHook = std::function<void(const std::string& to)>;
void SetReplaceWaitHook(ReplaceWaitHook hook);

// Forces a file's contents, or a folder's entries, to the disk.
bool SyncToDisk(const std::string& path, std::string* error);

// Forces everything written to the volume that holds `path` to the disk in
// one flush: the contents and entries of every file and folder. False
// when this process may not flush a whole volume (Windows allows it to
// administrators only); the caller then flushes what it wrote one by one.
bool SyncVolume(const std::string& path, std::string* error);

}  // namespace platform
