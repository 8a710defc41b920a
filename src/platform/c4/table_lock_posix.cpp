#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/c4/c4dll.h"
#include "platform/c4/table_lock.h"
#include "platform/c4/table_lock_range.h"

// Locks of the open file description: a run's lock belongs to its own open
// of the table, so threads of one process exclude one another as processes
// do, and closing another descriptor of the same file keeps it.

namespace c4 {

namespace {

struct flock RangeLock(LockRange range, short type) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(LockRangeOffset(range));
  lock.l_len = 1;
  return lock;
}

short TypeOf(LockMode mode) { return mode == LockMode::kExclusive ? F_WRLCK : F_RDLCK; }

RangeResult Failed(const RawFile& file, int code, Error* err) {
  err->Fail(e4lock, "cannot lock " + file.path() + ": " + std::strerror(code));
  return RangeResult::kFailed;
}

// A blocking wait, on a thread of its own so that the caller can give up
// at its deadline: the system offers no lock wait with a time limit, and
// cancelling the thread ends its wait.
struct Waiter {
  int fd;
  struct flock lock;
  int result = -1;
  int error = ETIMEDOUT;
};

void* WaitForLock(void* arg) {
  Waiter* waiter = static_cast<Waiter*>(arg);
  int result;
  do {
    result = ::fcntl(waiter->fd, F_OFD_SETLKW, &waiter->lock);
  } while (result != 0 && errno == EINTR);
  if (result == 0) ReportRangeGranted();
  waiter->error = result == 0 ? 0 : errno;
  waiter->result = result;
  return nullptr;
}

timespec MonotonicTime(LockDeadline deadline) {
  // steady_clock is CLOCK_MONOTONIC here.
  const auto since = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  timespec at;
  at.tv_sec = static_cast<time_t>(seconds.count());
  at.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
  return at;
}

}  // namespace

RangeResult TryLockRange(const RawFile& file, LockRange range, LockMode mode, Error* err) {
  struct flock lock = RangeLock(range, TypeOf(mode));
  if (::fcntl(file.fd(), F_OFD_SETLK, &lock) == 0) return RangeResult::kTaken;
  if (errno == EAGAIN || errno == EACCES || errno == EINTR) return RangeResult::kBusy;
  return Failed(file, errno, err);
}

RangeResult WaitLockRange(const RawFile& file, LockRange range, LockMode mode, LockDeadline deadline,
                          Error* err) {
  Waiter waiter;
  waiter.fd = file.fd();
  waiter.lock = RangeLock(range, TypeOf(mode));
  // The waiting thread takes no signals meant for the process.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_t thread;
  const int started = pthread_create(&thread, nullptr, WaitForLock, &waiter);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (started != 0) return Failed(file, started, err);
  const timespec at = MonotonicTime(deadline);
  if (pthread_clockjoin_np(thread, nullptr, CLOCK_MONOTONIC, &at) != 0) {
    pthread_cancel(thread);
    pthread_join(thread, nullptr);
    // glibc's fcntl turns asynchronous cancellation on around its wait, so
    // the cancel may end the thread after the system granted the range and
    // before the thread took note of it, and no query can tell (the
    // system's lock test ignores this description's own locks). A wait
    // given up must hold nothing: the range is given back whatever happened.
    if (waiter.result != 0) UnlockRange(file, range);
  }
  // A wait that ended in the lock just as it was cancelled still counts.
  if (waiter.result == 0) return RangeResult::kTaken;
  if (waiter.error == ETIMEDOUT) return RangeResult::kBusy;
  return Failed(file, waiter.error, err);
}

void UnlockRange(const RawFile& file, LockRange range) {
  struct flock lock = RangeLock(range, F_UNLCK);
  ::fcntl(file.fd(), F_OFD_SETLK, &lock);
}

bool ExclusiveLockNeedsWritableFile() { return true; }

// renameat2 exchanges two names in one step: no name is ever missing.
std::chrono::milliseconds NameGapTolerance() { return std::chrono::milliseconds(0); }

bool StillNamedByPath(const RawFile& file) {
  struct stat open_file, named;
  if (::fstat(file.fd(), &open_file) != 0 || ::stat(file.path().c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace c4
