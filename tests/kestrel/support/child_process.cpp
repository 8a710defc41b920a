#include "kestrel/support/child_process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace testing_support {

namespace {

// The descriptor the child reads: a file holding the input, or the
// terminal side of a pseudo-terminal whose other side already holds it.
struct InputSource {
  int child_fd = -1;
  int master_fd = -1;
};

InputSource OpenInput(const ChildRun& run, const TempDir& dir) {
  InputSource source;
  if (!run.input_is_terminal) {
    WriteFile(dir.path() / "stdin", run.input);
    source.child_fd = open(dir.Utf8("stdin").c_str(), O_RDONLY);
    return source;
  }
  source.master_fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (source.master_fd < 0 || grantpt(source.master_fd) != 0 || unlockpt(source.master_fd) != 0) {
    return source;
  }
  source.child_fd = open(ptsname(source.master_fd), O_RDWR | O_NOCTTY);
  if (!run.input.empty() && write(source.master_fd, run.input.data(), run.input.size()) < 0) {
    close(source.child_fd);
    source.child_fd = -1;
  }
  return source;
}

// Runs in the forked child: only calls that are safe there, no allocation.
[[noreturn]] void ExecChild(const ChildRun& run, char* const* argv, int in, int out, int err) {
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
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

ChildResult RunChild(const ChildRun& run) {
  ChildResult result;
  TempDir dir;
  InputSource input = OpenInput(run, dir);
  const int out = open(dir.Utf8("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(dir.Utf8("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (input.child_fd < 0 || out < 0 || err < 0 || run.arguments.empty()) {
    ADD_FAILURE() << "cannot prepare the child's streams";
    return result;
  }
  std::vector<char*> argv;
  for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) ExecChild(run, argv.data(), input.child_fd, out, err);
  close(input.child_fd);
  close(out);
  close(err);
  int status = 0;
  const bool waited = pid > 0 && waitpid(pid, &status, 0) == pid;
  if (input.master_fd >= 0) close(input.master_fd);
  if (!waited) {
    ADD_FAILURE() << "cannot run " << run.arguments[0];
    return result;
  }
  result.exited = WIFEXITED(status);
  if (result.exited) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadFile(dir.path() / "stdout");
  result.err = ReadFile(dir.path() / "stderr");
  return result;
}

}  // namespace testing_support
