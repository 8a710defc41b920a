#include "platform/archive_lock.h"

#include "platform/win32_text.h"

namespace platform {

namespace {

// Runs that make, remove and replace the file at once settle long before.
constexpr int kMaxTries = 100;
constexpr DWORD kDeletePendingStepMs = 10;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ArchiveLockResult Fail(const std::string& text, std::string* error) {
  if (error) *error = text;
  return ArchiveLockResult::kFailed;
}

// The file at `path`, opened or made, on a handle no child inherits (no
// security attributes); INVALID_HANDLE_VALUE with the last error when
// neither works. A link in its place is opened, not followed, and so is a
// folder (which only backup semantics open), so that the caller can tell
// either from the file instead of reading the folder's refusal as a file
// pending deletion.
HANDLE OpenOrCreate(const std::string& path, bool* created) {
  const std::wstring name = win32::FilePath(path);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                                  FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
    const DWORD code = GetLastError();
    if (file == INVALID_HANDLE_VALUE && code == ERROR_ACCESS_DENIED && tries + 1 < kMaxTries) {
      // A check that made the file deletes it before it lets go: until its
      // handle closes, the name is still there and cannot be opened.
      Sleep(kDeletePendingStepMs);
      continue;
    }
    if (file != INVALID_HANDLE_VALUE || code != ERROR_FILE_NOT_FOUND) {
      *created = false;
      SetLastError(code);
      return file;
    }
    file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      *created = file != INVALID_HANDLE_VALUE;
      return file;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Whether `path` still names the open file.
bool NamesFile(const std::string& path, HANDLE file) {
  win32::Handle named(CreateFileW(win32::FilePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION a, b;
  return named.valid() && GetFileInformationByHandle(file, &a) &&
         GetFileInformationByHandle(named.get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

ArchiveLockResult ArchiveLock::TryLock(const std::string& path, std::string* error) {
  Release(false);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    bool created = false;
    HANDLE file = OpenOrCreate(path, &created);
    if (file == INVALID_HANDLE_VALUE) return Fail(path + ": " + win32::SystemMessage(GetLastError()), error);
    if (!IsRegularFile(file)) {
      CloseHandle(file);
      return Fail(path + " is not a regular file", error);
    }
    RunArchiveLockOpenedHook();
    OVERLAPPED at = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      const DWORD code = GetLastError();
      CloseHandle(file);
      if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return ArchiveLockResult::kHeld;
      return Fail("cannot lock " + path + ": " + win32::SystemMessage(code), error);
    }
    if (NamesFile(path, file)) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      path_ = path;
      created_ = created;
      return ArchiveLockResult::kLocked;
    }
    // The run before removed or replaced the file between our open and our
    // lock: the lock on a file nobody finds any more keeps nobody out.
    CloseHandle(file);
  }
  return Fail(path + " keeps being replaced by other runs", error);
}

void ArchiveLock::Release(bool remove_file) {
  if (!locked()) return;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  if (remove_file && NamesFile(path_, file)) DeleteFileW(win32::FilePath(path_).c_str());
  CloseHandle(file);
  handle_ = kNoHandle;
  created_ = false;
}

}  // namespace platform
