#include "platform/c4/table_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/c4/c4dll.h"

namespace c4 {

bool LockExclusive(const RawFile& file, int attempts, int delay_cs, Error* err) {
  if (attempts < 1) attempts = 1;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10 * (delay_cs > 0 ? delay_cs : 0)));
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return err->Fail(e4lock, "cannot lock " + file.path() + ": " + std::strerror(errno));
    }
  }
  return err->Fail(e4lock, file.path() + " is in use by another program");
}

}  // namespace c4
