// The archive lock and the children of its holder.

#include <string>

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "platform/archive_lock.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

using platform::ArchiveLock;
using platform::ArchiveLockResult;

// A program the holder starts keeps running after the holder let go; it
// must not keep the lock.
TEST(ArchiveLockProcessTest, ChildProcessesDoNotInheritTheLock) {
  testing_support::TempDir temp;
  const std::string path = temp.Utf8(".kestrel.lock");
  ArchiveLock lock;
  ASSERT_EQ(lock.TryLock(path, nullptr), ArchiveLockResult::kLocked);
  const uint32_t child = platform::StartChild(L"\"" + base::Utf8ToWide(PLATFORM_TEST_CHILD) + L"\" wait", {});
  ASSERT_NE(child, 0u);
  lock.Release(false);
  ArchiveLock next;
  EXPECT_EQ(next.TryLock(path, nullptr), ArchiveLockResult::kLocked);
  platform::KillProcess(child);
  platform::WaitForChild(child, platform::kInfiniteWait, nullptr);
}

}  // namespace
