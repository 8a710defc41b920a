// Starting children and waiting for them, with a child program of the
// tests' own, in both builds.

#include "platform/process.h"

#include <algorithm>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "platform/process_self.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

namespace {

using platform::ChildEnd;
using platform::ChildOptions;
using platform::StartChild;
using platform::WaitForChild;
using testing_support::CopyProgram;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::wstring Child() { return L"\"" + base::Utf8ToWide(PLATFORM_TEST_CHILD) + L"\""; }

// Runs the line to its end; the exit code, or -1 when it did not start or
// did not exit.
int RunToEnd(const std::wstring& line) {
  const uint32_t child = StartChild(line, ChildOptions());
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
      dir.Wide(),              // a folder
      dir.Wide("script.exe"),  // executable, but no program and no shell
  };
  for (const std::wstring& line : lines) EXPECT_EQ(StartChild(line, ChildOptions()), 0u) << line.size();
}

TEST(ProcessTest, ReportsTheExitCode) {
  for (const int code : {0, 1, 42}) {
    EXPECT_EQ(RunToEnd(Child() + L" exit " + std::to_wstring(code)), code);
  }
}

TEST(ProcessTest, HandsTheArgumentsOverAsSplitInUtf8) {
  TempDir dir;
  const std::wstring line =
      Child() + L" args \"" + dir.Wide("out.txt") + L"\" \"a b\" C:\\dir\\ \"\" \u00e9\u4e2d \"x\\\"y\"";
  ASSERT_EQ(RunToEnd(line), 0);
  EXPECT_EQ(ReadFile(dir.path() / "out.txt"), "a b\nC:\\dir\\\n\n\xC3\xA9\xE4\xB8\xAD\nx\"y\n");
}

TEST(ProcessTest, StartsProgramsWhosePathHoldsBlanks) {
  TempDir dir;
  CopyProgram(PLATFORM_TEST_CHILD, dir.path() / "my tools \xC3\xA9", "true prog.exe");
  EXPECT_EQ(RunToEnd(L"\"" + dir.Wide("my tools \xC3\xA9/true prog.exe") + L"\" exit 0"), 0);
}

TEST(ProcessTest, AWaitThatRunsOutLeavesTheChildRunning) {
  for (const uint32_t wait : {0u, 50u}) {
    const uint32_t child = StartChild(Child() + L" wait", ChildOptions());
    ASSERT_NE(child, 0u);
    ChildEnd end;
    end.exited = true;
    EXPECT_FALSE(WaitForChild(child, wait, &end)) << wait;
    EXPECT_FALSE(platform::HasProcessEnded(child)) << wait;
    platform::KillProcess(child);
  }
}

TEST(ProcessTest, FindsAProcessByItsExecutablesFileName) {
  // A name no other process has (tests run side by side), with letters that
  // fold beyond ASCII.
  const std::wstring id = std::to_wstring(platform::CurrentProcessId());
  TempDir dir;
  const std::wstring name = L"Probe_\u00c9t\u00e9_" + id + L".exe";
  CopyProgram(PLATFORM_TEST_CHILD, dir.path(), base::WideToUtf8(name));
  const std::wstring line = L"\"" + dir.Wide(base::WideToUtf8(name)) + L"\" wait";
  const uint32_t first = StartChild(line, ChildOptions());
  const uint32_t second = StartChild(line, ChildOptions());
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  const uint32_t lower = std::min(first, second);
  const struct {
    std::wstring name;
    uint32_t id;
  } cases[] = {
      {name, lower},  // of two matches, the lower id
      {L"PROBE_\u00c9T\u00c9_" + id + L".EXE", lower},  // case folds beyond ASCII
      {L"probe_\u00e9t\u00e9_" + id + L".exe", lower},
      {L"C:\\Tools\\probe_\u00e9t\u00e9_" + id + L".exe", lower},  // a full path
      {L"/opt/x/PROBE_\u00e9t\u00e9_" + id + L".exe", lower},
      {L"C:probe_\u00e9t\u00e9_" + id + L".exe", lower},
      {L"myProbe_\u00c9t\u00e9_" + id + L".exe", 0},  // only a whole file name matches
      {L"Probe_\u00c9t\u00e9_" + id, 0},
      {L"Probe_\u00c9t\u00e9_" + id + L".exe.bak", 0},
      {L"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FindProcessIdByExeName(c.name), c.id) << c.id;
  for (const uint32_t child : {first, second}) {
    platform::KillProcess(child);
    EXPECT_TRUE(WaitForChild(child, platform::kInfiniteWait, nullptr));
  }
  EXPECT_EQ(platform::FindProcessIdByExeName(cases[0].name), 0u);
}

}  // namespace
