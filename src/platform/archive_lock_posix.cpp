#include "platform/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Runs that make, remove and replace the file at once settle long before.
constexpr int kMaxTries = 100;
// More than any contents a run writes.
constexpr size_t kContentsLimit = 64;

ArchiveLockResult Fail(const std::string& text, std::string* error) {
  if (error) *error = text;
  return ArchiveLockResult::kFailed;
}

// The existing file at `path`, for reading and writing where allowed; -1
// with errno otherwise. A link or a FIFO in its place neither leads
// elsewhere nor blocks the open.
int OpenExisting(const std::string& path) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const int fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EISDIR)) return fd;
  // A run that only reads may still lock a file it may not write; a folder
  // in its place is opened to be told from a file.
  return ::open(path.c_str(), O_RDONLY | flags);
}

// The file at `path`, opened or made whole holding `contents`; -1 with the
// reason in `reason` when neither works.
int OpenOrCreate(const std::string& path, const std::string& contents, bool* created,
                 std::string* reason) {
  *created = false;
  for (int tries = 0; tries < kMaxTries; ++tries) {
    const int fd = OpenExisting(path);
    if (fd >= 0) return fd;
    if (errno != ENOENT) {
      *reason = path + ": " + std::strerror(errno);
      return -1;
    }
    if (!MakeArchiveLockFile(path, contents, created, reason)) return -1;
  }
  *reason = path + ": " + std::strerror(EEXIST);
  return -1;
}

bool IsRegularFile(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Whether `path` still names the open file.
bool NamesFile(const std::string& path, int fd) {
  struct stat open_file, named;
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The lock on the folder that holds `path`, which no removal of the file
// undoes: the descriptor, -1 where the folder cannot be opened or its file
// system locks no folder, or -2 when another run holds it.
int LockFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    if (code == EINTR) continue;
    ::close(fd);
    return code == EWOULDBLOCK ? -2 : -1;
  }
  return fd;
}

}  // namespace

ArchiveLockResult ArchiveLock::TryLock(const std::string& path, std::string* error,
                                       const std::string& contents) {
  Release(false);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    bool created = false;
    std::string reason;
    const int fd = OpenOrCreate(path, contents, &created, &reason);
    if (fd < 0) return Fail(reason, error);
    if (!IsRegularFile(fd)) {
      ::close(fd);
      return Fail(path + " is not a regular file", error);
    }
    RunArchiveLockOpenedHook();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      ::close(fd);
      if (code == EINTR) continue;
      if (code == EWOULDBLOCK) return ArchiveLockResult::kHeld;
      return Fail("cannot lock " + path + ": " + std::strerror(code), error);
    }
    if (!NamesFile(path, fd)) {
      // The run before removed or replaced the file between our open and
      // our lock: the lock on a file nobody finds any more keeps nobody out.
      ::close(fd);
      continue;
    }
    handle_ = fd;
    path_ = path;
    created_ = created;
    const int folder = LockFolder(path);
    if (folder == -2) {
      // The holder's file was removed by hand: this run's file goes again.
      Release(created);
      return ArchiveLockResult::kHeld;
    }
    folder_handle_ = folder < 0 ? kNoHandle : folder;
    return ArchiveLockResult::kLocked;
  }
  return Fail(path + " keeps being replaced by other runs", error);
}

std::string ArchiveLock::Contents() const {
  if (!locked()) return "";
  char buffer[kContentsLimit];
  const ssize_t n = ::pread(static_cast<int>(handle_), buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool ArchiveLock::Rewrite(const std::string& contents, std::string* error) {
  const int fd = static_cast<int>(handle_);
  // Written over the old contents before the rest is cut off: a cut in
  // between never leaves the file empty.
  if (!locked() ||
      ::pwrite(fd, contents.data(), contents.size(), 0) != static_cast<ssize_t>(contents.size()) ||
      ::ftruncate(fd, static_cast<off_t>(contents.size())) != 0 || ::fsync(fd) != 0) {
    if (error) *error = path_ + ": " + std::strerror(locked() ? errno : EBADF);
    return false;
  }
  return true;
}

void ArchiveLock::Release(bool remove_file) {
  if (!locked()) return;
  const int fd = static_cast<int>(handle_);
  if (remove_file && NamesFile(path_, fd)) ::unlink(path_.c_str());
  if (folder_handle_ != kNoHandle) ::close(static_cast<int>(folder_handle_));
  ::close(fd);
  handle_ = kNoHandle;
  folder_handle_ = kNoHandle;
  created_ = false;
}

}  // namespace platform
