/*
 * Starts a child program with posix_spawn and waits for it with wait4, returning its wall time,
 * how it ended and its peak resident set. SpawnStreams holds the file actions that redirect the
 * child's standard streams. It lives in RunChild across the spawn call and is destroyed on both
 * return and throw.
 */
#include "kestrel_bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kestrel_bench {

namespace {

// The standard streams of the child, set up by posix_spawn itself.
class SpawnStreams {
 public:
  explicit SpawnStreams(const std::string& output_file) {
    posix_spawn_file_actions_init(&actions_);
    // Descriptor 0 comes from /dev/null and 1 is appended to the output file. Descriptor 2 is
    // duplicated from 1 after that open, so both outputs share one open file and keep their order.
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 1, output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions_, 1, 2);
  }
  ~SpawnStreams() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnStreams(const SpawnStreams&) = delete;
  SpawnStreams& operator=(const SpawnStreams&) = delete;

  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const std::string& output_file) {
  std::vector<char*> pointers;
  // posix_spawn takes non-const char pointers; the c_str() pointers stay valid while argv does,
  // which covers the call. The list ends with the null pointer exec requires.
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  SpawnStreams streams(output_file);

  // The clock starts before the spawn, so the measured time includes the child's start-up.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawn_error =
      posix_spawn(&pid, argv.at(0).c_str(), streams.get(), nullptr, pointers.data(), environ);
  if (spawn_error != 0) {
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawn_error));
  }
  int status = 0;
  rusage usage{};
  // A signal can interrupt the wait with EINTR; the loop then waits again instead of giving up on
  // the child.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + argv[0]);
  }
  ChildRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exited = WIFEXITED(status);
  // A child ended by a signal has no exit code, so -1 marks that case, with exited false.
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.peak_rss_kb = usage.ru_maxrss;
  return run;
}

}  // namespace kestrel_bench
