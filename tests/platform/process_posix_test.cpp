// The process service on Linux: signals, sessions and process groups,
// inherited descriptors, the collection of ended children, and programs
// looked up on the path.

#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/process_state.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using platform::ChildEnd;
using platform::ChildOptions;
using platform::StartChild;
using platform::WaitForChild;
using testing_support::IsRunning;
using testing_support::WaitUntilGone;

// Runs the line to its end; the exit code, or -1 when it did not start or
// did not exit.
int RunToEnd(const std::wstring& line, const ChildOptions& options = ChildOptions()) {
  const uint32_t child = StartChild(line, options);
  if (child == 0) return -1;
  ChildEnd end;
  if (!WaitForChild(child, platform::kInfiniteWait, &end) || !end.exited) return -1;
  return end.code;
}

TEST(ProcessTest, AFileWithoutTheRightToRunIsNotStarted) {
  EXPECT_EQ(StartChild(L"/etc/hostname", ChildOptions()), 0u);
}

TEST(ProcessTest, ReportsHowTheChildEnded) {
  EXPECT_EQ(RunToEnd(L"/bin/true"), 0);
  EXPECT_EQ(RunToEnd(L"/bin/false"), 1);
  EXPECT_EQ(RunToEnd(L"sh -c \"exit 42\""), 42);  // a bare name is looked up on the path

  const uint32_t child = StartChild(L"/bin/sh -c \"kill -TERM $$\"", ChildOptions());
  ASSERT_NE(child, 0u);
  ChildEnd end;
  ASSERT_TRUE(WaitForChild(child, 60000, &end));
  EXPECT_FALSE(end.exited);
  EXPECT_TRUE(end.signaled);
  EXPECT_EQ(end.signal, SIGTERM);
}

TEST(ProcessTest, AChildCollectedByTheSystemStillEndsTheWait) {
  // With SIGCHLD ignored the system collects children itself; the wait
  // still ends with success, only how the child ended is unknown.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);
  for (const uint32_t wait : {platform::kInfiniteWait, 60000u, 0u}) {
    const uint32_t child = StartChild(L"/bin/sh -c \"exit 3\"", ChildOptions());
    ASSERT_NE(child, 0u);
    // A limited wait finds the child already gone.
    if (wait != platform::kInfiniteWait) {
      ASSERT_TRUE(WaitUntilGone(child));
    }
    ChildEnd end;
    end.exited = true;
    EXPECT_TRUE(WaitForChild(child, wait, &end)) << wait;
    EXPECT_FALSE(end.exited || end.signaled) << wait;
  }
  sigaction(SIGCHLD, &previous, nullptr);
}

TEST(ProcessTest, PassesOnTheStandardStreamsButNoOtherFile) {
  const int fd = open("/dev/null", O_RDONLY);  // inheritable: no close-on-exec
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(fd, 57), 57);
  close(fd);
  EXPECT_EQ(RunToEnd(L"/bin/sh -c \"test -e /proc/self/fd/2 && test ! -e /proc/self/fd/57\""), 0);
  close(57);
}

TEST(ProcessTest, AWaitThatRunsOutLeavesTheChildRunningUntilItIsCollected) {
  for (const uint32_t wait : {0u, 50u}) {
    const uint32_t child = StartChild(L"/bin/sleep 30", ChildOptions());
    ASSERT_NE(child, 0u);
    ChildEnd end;
    end.exited = true;
    EXPECT_FALSE(WaitForChild(child, wait, &end)) << wait;
    EXPECT_TRUE(IsRunning(child)) << wait;
    platform::KillProcess(child);
    EXPECT_TRUE(WaitUntilGone(child)) << wait;  // collected, no zombie
  }
}

TEST(ProcessTest, AReleasedChildIsCollectedWhenItEnds) {
  const uint32_t child = StartChild(L"/bin/sh -c \"exit 3\"", ChildOptions());
  ASSERT_NE(child, 0u);
  platform::ReleaseChild(child);
  EXPECT_TRUE(WaitUntilGone(child));
}

TEST(ProcessTest, CollectsOnlyItsOwnChildren) {
  // A child of the test itself, ended before the released children end.
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>("exit 7"),
                  nullptr};
  pid_t own = 0;
  ASSERT_EQ(posix_spawn(&own, "/bin/sh", nullptr, nullptr, argv, environ), 0);

  const uint32_t waited = StartChild(L"/bin/sleep 30", ChildOptions());
  ASSERT_NE(waited, 0u);
  EXPECT_FALSE(WaitForChild(waited, 0, nullptr));
  const uint32_t released = StartChild(L"/bin/true", ChildOptions());
  ASSERT_NE(released, 0u);
  platform::ReleaseChild(released);
  EXPECT_TRUE(WaitUntilGone(released));
  platform::KillProcess(waited);
  EXPECT_TRUE(WaitUntilGone(waited));

  int status = 0;
  ASSERT_EQ(waitpid(own, &status, 0), own);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcessTest, StartsInANewSessionOrProcessGroup) {
  const struct {
    bool new_session;
    bool new_process_group;
  } cases[] = {{true, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    ChildOptions options;
    options.new_session = c.new_session;
    options.new_process_group = c.new_process_group;
    const uint32_t child = StartChild(L"/bin/sleep 30", options);
    ASSERT_NE(child, 0u);
    const pid_t pid = static_cast<pid_t>(child);
    EXPECT_EQ(getpgid(pid), pid);
    EXPECT_EQ(getsid(pid) == pid, c.new_session);
    platform::KillProcess(child);
    ChildEnd end;
    ASSERT_TRUE(WaitForChild(child, platform::kInfiniteWait, &end));
    EXPECT_TRUE(end.signaled);
    EXPECT_EQ(end.signal, SIGKILL);
  }
  EXPECT_NE(getpgid(0), 0);  // the test's own group is untouched
}

TEST(ProcessTest, KillIgnoresIdsThatNameProcessGroups) {
  // Ids above INT_MAX are negative process ids, which name process groups
  // (and 0xFFFFFFFF every process). The child leads a group of its own, so
  // that a faulty kill could reach nothing else.
  ChildOptions options;
  options.new_process_group = true;
  const uint32_t child = StartChild(L"/bin/sleep 30", options);
  ASSERT_NE(child, 0u);
  platform::KillProcess(0u - child);
  platform::KillProcess(0x80000000u);
  EXPECT_TRUE(IsRunning(child));
  platform::KillProcess(child);
  ChildEnd end;
  ASSERT_TRUE(WaitForChild(child, platform::kInfiniteWait, &end));
  EXPECT_EQ(end.signal, SIGKILL);

  // Id 0 would be the caller's own group: tried from a forked process that
  // leads a group of its own.
  const pid_t forked = fork();
  ASSERT_GE(forked, 0);
  if (forked == 0) {
    setpgid(0, 0);
    platform::KillProcess(0);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(forked, &status, 0), forked);
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
