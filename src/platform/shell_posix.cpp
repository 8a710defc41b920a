#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

bool ShellOpen(const std::string& path_utf8, std::string* error) {
  const char* viewer = std::getenv("WINHOST_SHELL_OPEN");
  if (viewer == nullptr || *viewer == '\0') return true;
  std::string program = viewer;
  std::string argument = path_utf8;
  char* argv[] = {&program[0], &argument[0], nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    if (error != nullptr) *error = std::strerror(rc);
    return false;
  }
  // The viewer is not waited for, but its exit is collected so that it does
  // not linger as a zombie while the tool runs on.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace platform
