// The archive lock against a link in its file's place, which only Linux
// lets a test make.

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/archive_lock.h"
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

}  // namespace
