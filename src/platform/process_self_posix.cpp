#include "platform/process_self.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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

// The 22nd field of /proc/<pid>/stat; the name (the 2nd, in parentheses)
// may hold blanks and parentheses itself, so the count starts after its
// last ')'.
uint64_t ProcessCreationTime(uint32_t process_id) {
  std::ifstream stat("/proc/" + std::to_string(process_id) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(text.substr(name_end + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

}  // namespace platform
