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
using testing_support::CopyProgram;
using testing_support::IsRunning;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WaitUntilGone;
using testing_support::WriteFile;

// Runs the line to its end; the exit code, or -1 when it did not start or
// did not exit.
int RunToEnd(const std::wstring& line, const ChildOptions& options = ChildOptions()) {
  const uint32_t child = StartChild(line, options);
  if (child == 0) return -1;
  ChildEnd end;
  if (!WaitForChild(child, platform::kInfiniteWait, &end) || !end.exited) return -1;
  return end.code;
}

TEST(ProcessTest, ProgramsThatCannotRunAreNotStarted) {
  TempDir dir;
  WriteFile(dir.path() / "script.exe", "echo not a program\n");
  boost::filesystem::permissions(dir.path() / "script.exe", boost::filesystem::owner_all);
  const std::wstring lines[] = {
      L"",
      L"   ",
      L"\"\" x",
      L"/no/such/folder/prog.exe",
      L"no_such_program_on_the_path.exe",
      dir.Wide(),                // a folder
      dir.Wide("script.exe"),    // executable, but no program and no shell
      L"/etc/hostname",          // not executable
  };
  for (const std::wstring& line : lines) EXPECT_EQ(StartChild(line, ChildOptions()), 0u) << line.size();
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

TEST(ProcessTest, HandsTheArgumentsOverAsSplitInUtf8) {
  TempDir dir;
  const std::wstring out = dir.Wide("out.txt");
  // The script writes its arguments one per line.
  const std::wstring line = L"/bin/sh -c \"printf '%s\\n' \\\"$@\\\" > \\\"$0\\\"\" \"" + out +
                            L"\" \"a b\" C:\\dir\\ \"\" \u00e9\u4e2d \"x\\\"y\"";
  ASSERT_EQ(RunToEnd(line), 0);
  EXPECT_EQ(ReadFile(out), "a b\nC:\\dir\\\n\n\xC3\xA9\xE4\xB8\xAD\nx\"y\n");
}

TEST(ProcessTest, StartsProgramsWhosePathHoldsBlanks) {
  TempDir dir;
  const auto program = CopyProgram("/bin/true", dir.path() / "my tools \xC3\xA9", "true prog.exe");
  EXPECT_EQ(RunToEnd(L"\"" + dir.Wide("my tools \xC3\xA9/true prog.exe") + L"\" --flag"), 0);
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

TEST(ProcessTest, FindsAProcessByItsExecutablesFileName) {
  // A name no other process has (tests run side by side), with letters that
  // fold beyond ASCII.
  const std::string id = std::to_string(getpid());
  const std::wstring wide_id(id.begin(), id.end());
  TempDir dir;
  CopyProgram("/bin/sleep", dir.path(), "Probe_\xC3\x89t\xC3\xA9_" + id + ".exe");
  const std::wstring line = L"\"" + dir.Wide("Probe_\xC3\x89t\xC3\xA9_" + id + ".exe") + L"\" 30";
  const uint32_t first = StartChild(line, ChildOptions());
  const uint32_t second = StartChild(line, ChildOptions());
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  const uint32_t lower = std::min(first, second);
  const struct {
    std::wstring name;
    uint32_t id;
  } cases[] = {
      {L"Probe_\u00c9t\u00e9_" + wide_id + L".exe", lower},  // of two matches, the lower id
      {L"PROBE_\u00c9T\u00c9_" + wide_id + L".EXE", lower},  // case folds beyond ASCII
      {L"probe_\u00e9t\u00e9_" + wide_id + L".exe", lower},
      {L"C:\\Tools\\probe_\u00e9t\u00e9_" + wide_id + L".exe", lower},  // a full path
      {L"/opt/x/PROBE_\u00e9t\u00e9_" + wide_id + L".exe", lower},
      {L"C:probe_\u00e9t\u00e9_" + wide_id + L".exe", lower},
      {L"myProbe_\u00c9t\u00e9_" + wide_id + L".exe", 0},  // only a whole file name matches
      {L"Probe_\u00c9t\u00e9_" + wide_id, 0},
      {L"Probe_\u00c9t\u00e9_" + wide_id + L".exe.bak", 0},
      {L"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FindProcessIdByExeName(c.name), c.id) << c.id;
  for (const uint32_t child : {first, second}) {
    platform::KillProcess(child);
    EXPECT_TRUE(WaitForChild(child, platform::kInfiniteWait, nullptr));
  }
  EXPECT_EQ(platform::FindProcessIdByExeName(cases[0].name), 0u);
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
