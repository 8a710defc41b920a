// The archive lock against what only a POSIX system lets a test make: a
// link in the file's place, and a child process that outlives the holder.

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/archive_lock.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using platform::ArchiveLock;
using platform::ArchiveLockResult;

TEST(ArchiveLockProcessTest, ALinkInItsPlaceIsNotFollowed) {
  testing_support::TempDir temp;
  fs::create_symlink(temp.path() / "elsewhere", temp.path() / ".kestrel.lock");
  ArchiveLock lock;
  EXPECT_EQ(lock.TryLock(temp.Utf8(".kestrel.lock"), nullptr), ArchiveLockResult::kFailed);
  EXPECT_FALSE(fs::exists(temp.path() / "elsewhere"));
}

// A program the holder starts keeps running after the holder let go; it
// must not keep the lock.
TEST(ArchiveLockProcessTest, ChildProcessesDoNotInheritTheLock) {
  testing_support::TempDir temp;
  const std::string path = temp.Utf8(".kestrel.lock");
  ArchiveLock lock;
  ASSERT_EQ(lock.TryLock(path, nullptr), ArchiveLockResult::kLocked);
  const uint32_t child = platform::StartChild(L"tail -f /dev/null", {});
  ASSERT_NE(child, 0u);
  lock.Release(false);
  ArchiveLock next;
  EXPECT_EQ(next.TryLock(path, nullptr), ArchiveLockResult::kLocked);
  platform::KillProcess(child);
  platform::WaitForChild(child, platform::kInfiniteWait, nullptr);
}

}  // namespace
