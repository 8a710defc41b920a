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

uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool HasProcessEnded(uint32_t process_id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

uint64_t ProcessCreationTime(uint32_t process_id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return 0;
  FILETIME created, exited, kernel, user;
  const bool read = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
  ::CloseHandle(process);
  if (!read) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace platform
