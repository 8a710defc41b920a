// What a Windows child must not get: the handles its parent holds, which
// would keep the parent's files open (and locked) as long as the child runs.

#include "platform/process.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "support/temp_dir.h"

namespace {

HANDLE OpenAlone(const std::wstring& path, BOOL inheritable) {
  SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, inheritable};
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &security, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(ProcessWin32Test, AChildGetsNoHandleButTheStandardOnes) {
  testing_support::TempDir dir;
  const std::wstring path = dir.Wide("held.txt");
  HANDLE held = OpenAlone(path, TRUE);  // inheritable, shared with nobody
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const uint32_t child =
      platform::StartChild(L"\"" + base::Utf8ToWide(PLATFORM_TEST_CHILD) + L"\" wait", platform::ChildOptions());
  ASSERT_NE(child, 0u);
  CloseHandle(held);
  // Had the child inherited the handle, the file would still be open.
  HANDLE again = OpenAlone(path, FALSE);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << GetLastError();
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
  platform::KillProcess(child);
  platform::ChildEnd end;
  ASSERT_TRUE(platform::WaitForChild(child, platform::kInfiniteWait, &end));
  // Windows has no signals: a killed child exits with the code it was given.
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 1);
}

}  // namespace
