#include "platform/process_self.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void KillCurrentProcess() {
  ::kill(::getpid(), SIGKILL);
  // SIGKILL cannot be caught or ignored; this is never reached.
  ::_exit(137);
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

bool HasProcessEnded(uint32_t process_id) {
  return ::kill(static_cast<pid_t>(process_id), 0) != 0 && errno == ESRCH;
}

}  // namespace platform
