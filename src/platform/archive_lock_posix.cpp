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

ArchiveLockResult Fail(const std::string& text, std::string* error) {
  if (error) *error = text;
  return ArchiveLockResult::kFailed;
}

// The file at `path`, opened or made; -1 with errno when neither works. A
// link or a FIFO in its place neither leads elsewhere nor blocks the open.
int OpenOrCreate(const std::string& path, bool* created) {
  for (int tries = 0; tries < kMaxTries; ++tries) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0 || errno != ENOENT) {
      *created = false;
      return fd;
    }
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) {
      *created = fd >= 0;
      return fd;
    }
  }
  errno = EEXIST;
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

}  // namespace

ArchiveLockResult ArchiveLock::TryLock(const std::string& path, std::string* error) {
  Release(false);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    bool created = false;
    const int fd = OpenOrCreate(path, &created);
    if (fd < 0) return Fail(path + ": " + std::strerror(errno), error);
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
    if (NamesFile(path, fd)) {
      handle_ = fd;
      path_ = path;
      created_ = created;
      return ArchiveLockResult::kLocked;
    }
    // The run before removed or replaced the file between our open and our
    // lock: the lock on a file nobody finds any more keeps nobody out.
    ::close(fd);
  }
  return Fail(path + " keeps being replaced by other runs", error);
}

void ArchiveLock::Release(bool remove_file) {
  if (!locked()) return;
  const int fd = static_cast<int>(handle_);
  if (remove_file && NamesFile(path_, fd)) ::unlink(path_.c_str());
  ::close(fd);
  handle_ = kNoHandle;
  created_ = false;
}

}  // namespace platform
