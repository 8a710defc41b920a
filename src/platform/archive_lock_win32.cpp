#include "platform/archive_lock.h"

#include "platform/win32_text.h"

namespace platform {

namespace {

// Runs that make, remove and replace the file at once settle long before.
constexpr int kMaxTries = 100;
constexpr DWORD kDeletePendingStepMs = 10;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The holder's handle: nobody removes or renames the file while it is open.
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
// More than any contents a run writes.
constexpr DWORD kContentsLimit = 64;

ArchiveLockResult Fail(const std::string& text, std::string* error) {
  if (error) *error = text;
  return ArchiveLockResult::kFailed;
}

// A folder or a link in the file's place, which the holder's open may be
// refused on as access denied.
bool NamesFolderOrLink(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

enum class Opened { kOpened, kHeld, kFailed };

// The file at `path`, opened or made whole holding `contents`, on a handle
// no child inherits (no security attributes), with delete access and
// without delete sharing. A link in its place is opened, not followed, and
// so is a folder (which only backup semantics open), so that the caller
// can tell either from the file instead of reading the folder's refusal as
// a file pending deletion. Another run's handle makes the open a sharing
// violation: kHeld.
Opened OpenOrCreate(const std::string& path, const std::string& contents, HANDLE* file,
                    bool* created, std::string* reason) {
  const std::wstring name = win32::FilePath(path);
  *created = false;
  for (int tries = 0; tries < kMaxTries; ++tries) {
    *file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareNoDelete, nullptr,
                        OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                        nullptr);
    if (*file != INVALID_HANDLE_VALUE) return Opened::kOpened;
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) return Opened::kHeld;
    if (code == ERROR_ACCESS_DENIED && NamesFolderOrLink(name)) {
      *reason = path + " is not a regular file";
      return Opened::kFailed;
    }
    if (code == ERROR_ACCESS_DENIED && tries + 1 < kMaxTries) {
      // A check that made the file deletes it before it lets go: until its
      // handle closes, the name is still there and cannot be opened.
      Sleep(kDeletePendingStepMs);
      continue;
    }
    if (code != ERROR_FILE_NOT_FOUND) {
      *reason = path + ": " + win32::SystemMessage(code);
      return Opened::kFailed;
    }
    if (!MakeArchiveLockFile(path, contents, created, reason)) return Opened::kFailed;
  }
  *reason = path + ": " + win32::SystemMessage(ERROR_FILE_EXISTS);
  return Opened::kFailed;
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

ArchiveLockResult ArchiveLock::TryLock(const std::string& path, std::string* error,
                                       const std::string& contents) {
  Release(false);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    bool created = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string reason;
    switch (OpenOrCreate(path, contents, &file, &created, &reason)) {
      case Opened::kOpened:
        break;
      case Opened::kHeld:
        return ArchiveLockResult::kHeld;
      case Opened::kFailed:
        return Fail(reason, error);
    }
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

std::string ArchiveLock::Contents() const {
  if (!locked()) return "";
  char buffer[kContentsLimit];
  DWORD read = 0;
  OVERLAPPED at = {};
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, sizeof buffer, &read, &at)) return "";
  return std::string(buffer, read);
}

// Written over the old contents before the rest is cut off: a cut in
// between never leaves the file empty.
bool ArchiveLock::Rewrite(const std::string& contents, std::string* error) {
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  DWORD written = 0;
  OVERLAPPED at = {};
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(contents.size());
  if (!locked() ||
      !WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, &at) ||
      written != contents.size() || !SetFilePointerEx(file, end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(file) || !FlushFileBuffers(file)) {
    if (error) {
      *error = path_ + ": " + win32::SystemMessage(locked() ? GetLastError() : ERROR_INVALID_HANDLE);
    }
    return false;
  }
  return true;
}

// The holder alone may delete the file: through its own handle, which
// shares no delete access with anyone.
void ArchiveLock::Release(bool remove_file) {
  if (!locked()) return;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  if (remove_file && NamesFile(path_, file)) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  CloseHandle(file);
  handle_ = kNoHandle;
  created_ = false;
}

}  // namespace platform
