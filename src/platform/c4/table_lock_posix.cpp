#include "platform/c4/table_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/c4/c4dll.h"

namespace c4 {

namespace {

// Short steps, so that a waiter takes a lock soon after it is free.
constexpr auto kLockPollStep = std::chrono::milliseconds(10);

}  // namespace

bool LockTable(const RawFile& file, LockMode mode, LockDeadline deadline, Error* err) {
  const int operation = (mode == LockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (::flock(file.fd(), operation) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return err->Fail(e4lock, "cannot lock " + file.path() + ": " + std::strerror(errno));
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kLockPollStep);
  }
  std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", waited.count());
  return err->Fail(e4lock, file.path() + " is in use by another program (waited " + seconds +
                               " s for it)");
}

bool StillNamedByPath(const RawFile& file) {
  struct stat open_file, named;
  if (::fstat(file.fd(), &open_file) != 0 || ::stat(file.path().c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace c4
