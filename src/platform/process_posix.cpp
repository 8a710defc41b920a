#include "platform/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/command_line.h"

extern char** environ;

namespace platform {

namespace {

constexpr uint32_t kUtf8 = 65001;

std::vector<std::string> Utf8Arguments(const std::wstring& command_line) {
  std::vector<std::string> arguments;
  for (const std::wstring& argument : SplitCommandLine(command_line)) {
    std::string utf8;
    EncodeCodePage(kUtf8, argument.data(), argument.size(), &utf8);
    arguments.push_back(std::move(utf8));
  }
  return arguments;
}

// The spawn attributes and file actions of one start, released on scope exit.
class SpawnSetup {
 public:
  explicit SpawnSetup(const ChildOptions& options) {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    // Only the standard streams are handed on, as on Windows where the
    // child inherits no handle of ours.
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    // Signals blocked in the calling thread are not the child's business.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    // A new session already makes the child a process group leader; asking
    // for both at once would make the start fail.
    if (options.new_session) {
      flags |= POSIX_SPAWN_SETSID;
    } else if (options.new_process_group) {
      flags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&attributes_, 0);
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

void Describe(int status, ChildEnd* end) {
  if (end == nullptr) return;
  *end = ChildEnd();
  if (WIFEXITED(status)) {
    end->exited = true;
    end->code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end->signaled = true;
    end->signal = WTERMSIG(status);
  }
}

// Waits for the child's end, blocking or not. 1 when it ended (collected),
// 0 when it still runs, -1 on failure. ECHILD after a blocking wait means
// the system collected it already (SIGCHLD ignored): ended, end unknown.
int Collect(pid_t pid, bool block, ChildEnd* end) {
  int status = 0;
  for (;;) {
    const pid_t rc = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (rc == pid) {
      Describe(status, end);
      return 1;
    }
    if (rc == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == ECHILD && block) {
      if (end != nullptr) *end = ChildEnd();
      return 1;
    }
    return -1;
  }
}

// Waits for the child to become collectable within the time limit.
bool ReadyWithin(pid_t pid, uint32_t milliseconds) {
  // By system call: the library's own declaration is not usable from C++.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  pollfd entry{fd, POLLIN, 0};
  int rc = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int timeout = left.count() > 0 ? static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)) : 0;
    rc = poll(&entry, 1, timeout);
    if (rc >= 0 || errno != EINTR) break;
  }
  close(fd);
  return rc > 0;
}

}  // namespace

uint32_t StartChild(const std::wstring& command_line, const ChildOptions& options) {
  std::vector<std::string> arguments = Utf8Arguments(command_line);
  if (arguments.empty() || arguments[0].empty()) return 0;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  const SpawnSetup setup(options);
  pid_t pid = 0;
  // glibc reports a program that cannot be executed as the result of the
  // call (and collects the failed child itself); posix_spawnp never falls
  // back to a shell for a file that is not a program.
  const int rc = posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
  return rc == 0 ? static_cast<uint32_t>(pid) : 0;
}

bool WaitForChild(uint32_t child_id, uint32_t milliseconds, ChildEnd* end) {
  const pid_t pid = static_cast<pid_t>(child_id);
  if (milliseconds == kInfiniteWait) return Collect(pid, true, end) == 1;
  const int now = Collect(pid, false, end);
  if (now != 0) return now == 1;
  if (milliseconds > 0 && ReadyWithin(pid, milliseconds)) return Collect(pid, true, end) == 1;
  ReleaseChild(child_id);
  return false;
}

void ReleaseChild(uint32_t child_id) {
  const pid_t pid = static_cast<pid_t>(child_id);
  // One thread per released child, waiting for that child alone: it cannot
  // take the end of a child that another part of the process waits for.
  // Should no thread be available, the child stays uncollected until this
  // process ends.
  try {
    std::thread([pid] { Collect(pid, true, nullptr); }).detach();
  } catch (const std::system_error&) {
  }
}

void KillProcess(uint32_t process_id) {
  if (process_id == 0 || process_id > static_cast<uint32_t>(INT_MAX)) return;
  kill(static_cast<pid_t>(process_id), SIGKILL);
}

}  // namespace platform
