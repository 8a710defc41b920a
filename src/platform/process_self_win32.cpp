#include "platform/process_self.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

void KillCurrentProcess() {
  // As Task Manager's "End task" does: no DLL detach, atexit handler or
  // stream flush runs. 137 is the code a SIGKILLed process reports on Linux.
  ::TerminateProcess(::GetCurrentProcess(), 137);
  // TerminateProcess on the own process does not return; should it fail,
  // ending without cleanup still keeps the promise.
  std::_Exit(137);
}

}  // namespace platform
