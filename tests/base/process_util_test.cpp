// Children started and found by name as the callers see it, in both
// builds, with the tests' own child program under a name no other process
// has (tests run side by side).

#include "base/process_util.h"

#include <cctype>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/process_self.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace {

using base::ProcessExit;
using testing_support::CopyProgram;
using testing_support::TempDir;

class ProcessUtilTest : public testing::Test {
 protected:
  ProcessUtilTest() : name_("Slow_Probe_" + std::to_string(platform::CurrentProcessId()) + ".exe") {
    CopyProgram(BASE_TEST_CHILD, dir_.path() / "slow tools", name_);
    child_ = L"\"" + dir_.Wide("slow tools/" + name_) + L"\"";
  }

  // The child's file name, changed by `change` (applied to every letter).
  std::wstring Name(int (*change)(int) = nullptr) const {
    std::wstring name;
    for (const char c : name_) name.push_back(static_cast<wchar_t>(change ? change(c) : c));
    return name;
  }

  const std::string name_;
  TempDir dir_;
  std::wstring child_;  // its path, quoted for the blank in it
};

TEST_F(ProcessUtilTest, ReportsTheExitValueOfAChildThatEnded) {
  for (const int code : {0, 1, 200}) {
    ProcessExit status;
    ASSERT_TRUE(base::RunProcessAndWait(child_ + L" exit " + std::to_wstring(code), false, &status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, code);
    EXPECT_FALSE(status.signaled);
  }
  EXPECT_TRUE(base::RunProcessWithTimeout(child_ + L" exit 5", 60000, false));
}

TEST_F(ProcessUtilTest, ProgramsThatCannotStartGiveFalseAndLeaveTheStatus) {
  ProcessExit status;
  status.exited = true;
  status.code = 99;
  EXPECT_FALSE(base::RunProcessAndWait(L"/no/such/program.exe -x", false, &status));
  EXPECT_FALSE(base::RunProcessWithTimeout(L"\"" + dir_.Wide("slow tools") + L"\"", 1000, true, &status));
  EXPECT_FALSE(base::RunProcessAndWait(L"", false));
  EXPECT_EQ(base::StartProcessInNewConsole(L"/no/such/program.exe", true, false), 0u);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 99);
}

TEST_F(ProcessUtilTest, AChildThatOutlivesTheWaitIsFoundByNameAndKilled) {
  EXPECT_EQ(base::FindProcessIdByName(Name()), 0u);
  for (const uint32_t wait : {0u, 100u}) {
    ProcessExit status;
    EXPECT_FALSE(base::RunProcessWithTimeout(child_ + L" wait", wait, false, &status)) << wait;
    const uint32_t child = base::FindProcessIdByName(Name());
    ASSERT_NE(child, 0u) << wait;
    EXPECT_FALSE(platform::HasProcessEnded(child));
    EXPECT_EQ(base::FindProcessIdByName(L"C:\\Program Files\\Probes\\" + Name(toupper)), child);
    EXPECT_EQ(base::FindProcessIdByName(Name(tolower)), child);
    EXPECT_EQ(base::FindProcessIdByName(L"Very" + Name()), 0u);
    base::KillProcess(0u - child);  // no single process: ignored
    EXPECT_FALSE(platform::HasProcessEnded(child));
    base::KillProcess(child);
    EXPECT_TRUE(testing_support::WaitUntilEnded(child)) << wait;
  }
}

}  // namespace
