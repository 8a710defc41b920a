#pragma once

// Queries and changes of files and folders. None of them logs and none
// throws on an ordinary failure (GetCurrentDir excepted): each reports by
// its result and, where it has one, an optional error text that receives
// the system's message (ANSI code page) when the operation fails.
//
// Paths are wide; the UTF-8 overloads convert and otherwise behave alike.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace base {

// Access rights for CanOpenPath.
constexpr uint32_t kGenericRead = platform::kGenericRead;
constexpr uint32_t kGenericWrite = platform::kGenericWrite;

// --- Queries -------------------------------------------------------------

// True unless the status is "not found" or cannot be read at all.
bool PathExists(const std::wstring& path);
bool PathExists(const std::string& path);
bool IsDirectory(const std::wstring& path);

// The last element (or that element without its extension) when the path
// is an existing regular file; else empty.
std::wstring GetFileName(const std::wstring& path);
std::wstring GetFileStem(const std::wstring& path);

// Whether both paths name the same object (volume, identity, size and last
// write time); false when either cannot be opened.
bool IsSamePath(const std::wstring& a, const std::wstring& b);

// Whether both are regular files (links followed) of the same bytes; false
// when either cannot be opened or read to its end.
bool HaveSameBytes(const std::wstring& a, const std::wstring& b);

bool CanOpenPath(const std::wstring& path, uint32_t access);
bool IsPathReadable(const std::wstring& path);
bool IsPathWritable(const std::wstring& path);
bool IsPathWritable(const std::string& path);

// Folder of the running executable; empty when it cannot be read.
std::wstring GetExeDir();
// Throws boost::filesystem::filesystem_error when the folder cannot be read.
std::wstring GetCurrentDir();
bool SetCurrentDir(const std::wstring& path);

// Size and free space (for this process) of the folder's volume, in units of
// 2^30 bytes. The outputs are untouched on failure.
bool GetDiskSpace(const std::wstring& folder, float& total_gb, float& free_gb);
bool GetDiskUsagePercent(const std::wstring& folder, float& percent);

// --- Changes -------------------------------------------------------------

// Creates the folder and its missing parents. True only when a folder was
// created: an existing folder gives false with the message of the success
// code. Callers that only need the folder use EnsureDirectories
// (folder_made.h).
bool CreateDirectories(const std::wstring& path, std::string* error = nullptr);
bool CreateDirectories(const std::string& path, std::string* error = nullptr);

// Copies one object: a regular file (never over an existing target), a
// folder as an empty folder, a symbolic link as a link.
bool CopyFile(const std::wstring& from, const std::wstring& to, std::string* error = nullptr);
bool CopyFile(const std::string& from, const std::string& to, std::string* error = nullptr);
// Copies a whole tree to a target that does not exist yet.
bool CopyDirectory(const std::wstring& from, const std::wstring& to);

// Renames a file or folder. An existing target file is replaced, an existing
// target folder never is; files and links may move to another volume.
bool RenamePath(const std::wstring& from, const std::wstring& to, std::string* error = nullptr);
// RenamePath up to `tries` times, 100 ms apart. `errors` receives every
// failed try as "<try>:<message>," (the messages in UTF-8).
bool RenameWithRetry(const std::wstring& from, const std::wstring& to, int tries,
                     std::string* errors = nullptr);
// Moves a file, symbolic link or folder tree to a target that does not exist
// yet. A folder moves in one rename where it can, so a failure leaves it
// whole; only across volumes is it moved entry by entry. The error text is
// left alone when the target exists.
bool MovePath(const std::wstring& from, const std::wstring& to, std::string* error = nullptr);
bool MovePath(const std::string& from, const std::string& to, std::string* error = nullptr);

// Removes the path and everything below it; a missing path is success.
bool RemoveAll(const std::wstring& path, std::string* error = nullptr);
bool RemoveAll(const std::string& path, std::string* error = nullptr);
// Removes one file or empty folder, ignoring every error.
void RemovePath(const std::wstring& path);
void RemovePath(const std::string& path);
// Removes every entry of the folder, keeping the folder.
bool ClearDirectory(const std::wstring& folder, std::string* error = nullptr);

// Clears the read-only attribute of the path, or of every regular file in
// the tree below a folder.
bool ClearReadOnly(const std::wstring& path);
bool ClearReadOnlyRecursive(const std::wstring& path);

// Appends to `out` the full paths of the regular files in the folder (the
// whole tree when `recursive`) whose extension equals `extension` ignoring
// ASCII case; an empty extension takes every file. Returns false when the
// folder is missing or not a folder (`out` unchanged) or cannot be walked
// (`out` cleared), so that an unreadable folder never looks empty.
bool ListFiles(const std::wstring& folder, const std::wstring& extension, bool recursive,
               std::vector<std::wstring>& out);

// Removes the tree on a detached thread with RemoveAllWithRetry.
void RemoveAllAsync(const std::wstring& path, int tries);
// Up to `tries` tries of RemoveAll, waiting Fibonacci(i) seconds before try i.
void RemoveAllWithRetry(const std::wstring& path, int tries);
int Fibonacci(int n);

}  // namespace base
