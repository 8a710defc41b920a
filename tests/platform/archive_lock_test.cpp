#include "platform/archive_lock.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using platform::ArchiveLock;
using platform::ArchiveLockResult;

class ArchiveLockTest : public testing::Test {
 protected:
  void TearDown() override { platform::SetArchiveLockOpenedHook(nullptr); }

  // What another run finds when it tries the lock now.
  ArchiveLockResult OtherRun() {
    ArchiveLock other;
    return other.TryLock(path_, nullptr);
  }

  testing_support::TempDir temp_;
  const std::string path_ = temp_.Utf8(".kestrel.lock");
};

TEST_F(ArchiveLockTest, OneHolderAtATimeAndTheMakerMayRemoveTheFile) {
  struct Case {
    bool existed;
    bool remove;
    bool file_after;
  };
  for (const Case& c : {Case{false, false, true}, Case{false, true, false}, Case{true, false, true}}) {
    SCOPED_TRACE(std::string(c.existed ? "existing" : "missing") + (c.remove ? ", removed" : ""));
    fs::remove(path_);
    if (c.existed) testing_support::WriteFile(path_, "");
    ArchiveLock lock;
    std::string error;
    ASSERT_EQ(lock.TryLock(path_, &error), ArchiveLockResult::kLocked) << error;
    EXPECT_EQ(lock.created(), !c.existed);
    EXPECT_EQ(OtherRun(), ArchiveLockResult::kHeld);
    lock.Release(c.remove);
    EXPECT_FALSE(lock.locked());
    EXPECT_EQ(fs::exists(path_), c.file_after);
    EXPECT_EQ(OtherRun(), ArchiveLockResult::kLocked);
  }
}

// The file was removed or replaced by the run before, between this run's
// open and its lock: the lock lands on the file the path names in the end.
TEST_F(ArchiveLockTest, LocksTheFileThePathNamesAfterAReplacement) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "replaced");
    testing_support::WriteFile(path_, "");
    int opened = 0;
    platform::SetArchiveLockOpenedHook([&] {
      if (++opened > 1) return;
      if (removed) {
        fs::remove(path_);
      } else {
        testing_support::WriteFile(temp_.path() / "new", "");
        fs::rename(temp_.path() / "new", path_);
      }
    });
    ArchiveLock lock;
    std::string error;
    ASSERT_EQ(lock.TryLock(path_, &error), ArchiveLockResult::kLocked) << error;
    platform::SetArchiveLockOpenedHook(nullptr);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(lock.created(), removed);
    EXPECT_EQ(OtherRun(), ArchiveLockResult::kHeld);
    lock.Release(true);
  }
}

TEST_F(ArchiveLockTest, RefusesAFolderInItsPlace) {
  fs::create_directory(path_);
  std::string error;
  ArchiveLock lock;
  EXPECT_EQ(lock.TryLock(path_, &error), ArchiveLockResult::kFailed);
  EXPECT_NE(error.find(".kestrel.lock"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(path_));
}

}  // namespace
