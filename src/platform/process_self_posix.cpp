#include "platform/process_self.h"

#include <signal.h>
#include <unistd.h>

namespace platform {

void KillCurrentProcess() {
  ::kill(::getpid(), SIGKILL);
  // SIGKILL cannot be caught or ignored; this is never reached.
  ::_exit(137);
}

}  // namespace platform
