// Children on Linux: ended by signals, in sessions of their own, and
// collected so that none lingers as a zombie.

#include "base/process_util.h"

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/process_state.h"
#include "support/temp_dir.h"

namespace {

using base::ProcessExit;
using testing_support::CopyProgram;
using testing_support::IsRunning;
using testing_support::TempDir;
using testing_support::WaitUntilGone;

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A copy of sleep under a name no other process has (tests run side by
// side), so that the test can find the children it started by name.
class ProcessUtilPosixTest : public testing::Test {
 protected:
  ProcessUtilPosixTest() : name_("Slow_Probe_" + std::to_string(getpid()) + ".exe") {
    CopyProgram("/bin/sleep", dir_.path() / "slow tools", name_);
    sleeper_ = dir_.Wide("slow tools/" + name_);
  }

  // The sleeper's file name, changed by `change` (applied to every letter).
  std::wstring Name(int (*change)(int) = nullptr) const {
    std::wstring name;
    for (const char c : name_) name.push_back(static_cast<wchar_t>(change ? change(c) : c));
    return name;
  }

  // The sleeper's command line, its path quoted for the blank in it.
  std::wstring Sleeper(const std::wstring& seconds) const { return L"\"" + sleeper_ + L"\" " + seconds; }

  const std::string name_;
  TempDir dir_;
  std::wstring sleeper_;
};

TEST_F(ProcessUtilPosixTest, AChildThatEndsIsASuccessWhateverItsExit) {
  const struct {
    const wchar_t* line;
    bool exited;
    int code;
    bool signaled;
    int signal;
  } cases[] = {
      {L"/bin/true", true, 0, false, 0},
      {L"/bin/false", true, 1, false, 0},
      {L"/bin/sh -c \"exit 200\"", true, 200, false, 0},
      {L"/bin/sh -c \"kill -KILL $$\"", false, 0, true, SIGKILL},
  };
  for (const auto& c : cases) {
    ProcessExit status;
    ASSERT_TRUE(base::RunProcessAndWait(c.line, false, &status)) << c.line;
    EXPECT_EQ(status.exited, c.exited) << c.line;
    EXPECT_EQ(status.code, c.code) << c.line;
    EXPECT_EQ(status.signaled, c.signaled) << c.line;
    EXPECT_EQ(status.signal, c.signal) << c.line;
  }
  EXPECT_TRUE(base::RunProcessAndWait(L"/bin/false", true));  // no status asked for
  EXPECT_TRUE(base::RunProcessWithTimeout(L"/bin/sh -c \"exit 5\"", 60000, false));
}

TEST_F(ProcessUtilPosixTest, AChildThatOutlivesTheWaitKeepsRunningAndIsCollectedLater) {
  for (const uint32_t wait : {0u, 100u}) {
    ProcessExit status;
    EXPECT_FALSE(base::RunProcessWithTimeout(Sleeper(L"30"), wait, false, &status)) << wait;
    EXPECT_FALSE(status.exited || status.signaled);
    const uint32_t child = base::FindProcessIdByName(sleeper_);
    ASSERT_NE(child, 0u) << wait;
    EXPECT_TRUE(IsRunning(child));
    base::KillProcess(child);
    EXPECT_TRUE(WaitUntilGone(child)) << wait;  // not left as a zombie
  }
}

TEST_F(ProcessUtilPosixTest, FindsProcessesByExecutableNameOnly) {
  EXPECT_EQ(base::FindProcessIdByName(Name()), 0u);
  ASSERT_FALSE(base::RunProcessWithTimeout(Sleeper(L"30"), 0, false));
  const uint32_t child = base::FindProcessIdByName(Name());
  ASSERT_NE(child, 0u);
  EXPECT_EQ(base::FindProcessIdByName(L"C:\\Program Files\\Probes\\" + Name(toupper)), child);
  EXPECT_EQ(base::FindProcessIdByName(sleeper_), child);
  EXPECT_EQ(base::FindProcessIdByName(Name(tolower)), child);
  EXPECT_EQ(base::FindProcessIdByName(L"Very" + Name()), 0u);
  EXPECT_EQ(base::FindProcessIdByName(L"no_such_process_anywhere.exe"), 0u);
  base::KillProcess(child);
  EXPECT_TRUE(WaitUntilGone(child));
}

TEST_F(ProcessUtilPosixTest, KillProcessIgnoresIdsAboveTheProcessRange) {
  // Such ids are negative process ids, naming process groups: the child
  // leads its own group, so that a faulty kill could reach nothing else.
  const uint32_t child = base::StartProcessInNewConsole(Sleeper(L"30"), true, false);
  ASSERT_NE(child, 0u);
  base::KillProcess(0u - child);
  base::KillProcess(0x80000000u);
  EXPECT_TRUE(IsRunning(child));
  base::KillProcess(child);
  EXPECT_TRUE(WaitUntilGone(child));
  base::KillProcess(child);  // gone: nothing happens, nothing is reported
}

TEST_F(ProcessUtilPosixTest, StartsInANewSession) {
  for (const bool group : {false, true}) {
    const uint32_t child = base::StartProcessInNewConsole(Sleeper(L"30"), group, false);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(getsid(static_cast<pid_t>(child)), static_cast<pid_t>(child));
    EXPECT_EQ(getpgid(static_cast<pid_t>(child)), static_cast<pid_t>(child));
    base::KillProcess(child);
    EXPECT_TRUE(WaitUntilGone(child));
  }
  EXPECT_EQ(base::StartProcessInNewConsole(L"/bin/sh -c \"exit 3\"", false, true), 0u);
  EXPECT_EQ(base::StartProcessInNewConsole(L"/no/such/program.exe", true, false), 0u);
  EXPECT_EQ(base::StartProcessInNewConsole(L"/no/such/program.exe", false, true), 0u);
}

}  // namespace
