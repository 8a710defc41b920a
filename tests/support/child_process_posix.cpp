#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/child_process_parts.h"
#include "support/temp_dir.h"

extern char** environ;

namespace testing_support {

namespace {

// The descriptor the child reads: a file holding the input, or the
// terminal side of a pseudo-terminal whose other side already holds it.
struct InputSource {
  int child_fd = -1;
  int master_fd = -1;
};

InputSource OpenInput(const ChildRun& run) {
  InputSource source;
  if (!run.input_is_terminal) {
    // The file is gone with the folder; the open descriptor still reads it.
    TempDir dir;
    WriteFile(dir.path() / "stdin", run.input);
    source.child_fd = open(dir.Utf8("stdin").c_str(), O_RDONLY | O_CLOEXEC);
    return source;
  }
  source.master_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (source.master_fd < 0 || grantpt(source.master_fd) != 0 || unlockpt(source.master_fd) != 0) {
    return source;
  }
  source.child_fd = open(ptsname(source.master_fd), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (!run.input.empty() && write(source.master_fd, run.input.data(), run.input.size()) < 0) {
    close(source.child_fd);
    source.child_fd = -1;
  }
  return source;
}

int OpenOutput(const std::string& file) {
  return open(file.empty() ? "/dev/null" : file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// The other side of each terminal a started child reads, kept open until
// the child is collected.
class TerminalTable {
 public:
  void Add(pid_t child, int master_fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    masters_[child] = master_fd;
  }
  void Close(pid_t child) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = masters_.find(child);
    if (found == masters_.end()) return;
    close(found->second);
    masters_.erase(found);
  }

 private:
  std::mutex mutex_;
  std::map<pid_t, int> masters_;
};

TerminalTable& Terminals() {
  static TerminalTable table;
  return table;
}

// Runs in the forked child: only calls that are safe there, no allocation.
[[noreturn]] void ExecChild(const ChildRun& run, char* const* argv, char* const* envp, int in, int out,
                            int err) {
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
  // A test that works as another effective user (ScopedUnprivileged) starts
  // its programs as that user wholly, as a user's own programs run: a
  // process whose real and effective users differ is not dumpable, and the
  // leak checker of a sanitizer build cannot look into it.
  if (geteuid() != getuid() && setreuid(geteuid(), geteuid()) != 0) _exit(126);
  if (!run.working_dir.empty()) {
    if (chdir(run.working_dir.c_str()) != 0) _exit(126);
    if (run.remove_working_dir && rmdir(run.working_dir.c_str()) != 0) _exit(126);
  }
  if (run.max_file_bytes > 0) {
    const rlimit limit{static_cast<rlim_t>(run.max_file_bytes), static_cast<rlim_t>(run.max_file_bytes)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    // A write past the limit then fails as on a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
  }
  execve(argv[0], argv, envp);
  _exit(127);
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string AsWritten(const std::string& output) { return output; }

ChildId StartChild(const ChildRun& run) {
  if (run.arguments.empty()) return 0;
  InputSource input = OpenInput(run);
  const int out = OpenOutput(run.out_file);
  const int err = OpenOutput(run.err_file);
  std::vector<std::string> inherited;
  for (char** entry = environ; *entry != nullptr; ++entry) inherited.push_back(*entry);
  const std::vector<std::string> env = ChildEnvironment(inherited, run.environment, false);
  const std::vector<char*> argv = Pointers(run.arguments);
  const std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  if (input.child_fd >= 0 && out >= 0 && err >= 0) {
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) ExecChild(run, argv.data(), envp.data(), input.child_fd, out, err);
  }
  for (int fd : {input.child_fd, out, err}) {
    if (fd >= 0) close(fd);
  }
  if (pid <= 0) {
    if (input.master_fd >= 0) close(input.master_fd);
    return 0;
  }
  if (input.master_fd >= 0) Terminals().Add(pid, input.master_fd);
  return pid;
}

ChildResult WaitChild(ChildId child) {
  ChildResult result;
  if (child <= 0) return result;
  const pid_t pid = static_cast<pid_t>(child);
  int status = 0;
  const bool waited = waitpid(pid, &status, 0) == pid;
  Terminals().Close(pid);
  if (!waited) return result;
  result.exited = WIFEXITED(status);
  if (result.exited) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace testing_support
