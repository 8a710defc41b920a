#include "platform/archive_lock.h"

#include <functional>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/system_error_texts.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using platform::ArchiveLock;
using platform::ArchiveLockResult;

class ArchiveLockTest : public testing::Test {
 protected:
  void TearDown() override { platform::SetArchiveLockOpenedHook(nullptr); }

  void ExpectLockAfter(const std::function<void()>& change);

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
// open and its lock: the lock must keep out the next run, which opens what
// the path names then, and not sit on a file nobody finds any more.
void ArchiveLockTest::ExpectLockAfter(const std::function<void()>& change) {
  testing_support::WriteFile(path_, "");
  bool changed = false;
  platform::SetArchiveLockOpenedHook([&] {
    if (!changed) change();
    changed = true;
  });
  ArchiveLock lock;
  std::string error;
  ASSERT_EQ(lock.TryLock(path_, &error), ArchiveLockResult::kLocked) << error;
  platform::SetArchiveLockOpenedHook(nullptr);
  EXPECT_TRUE(changed);
  EXPECT_EQ(OtherRun(), ArchiveLockResult::kHeld);
}

TEST_F(ArchiveLockTest, KeepsOutTheNextRunAfterTheFileWasRemoved) {
  ExpectLockAfter([this] { fs::remove(path_); });
}

// Windows renames nothing over an open file.
TEST_F(ArchiveLockTest, KeepsOutTheNextRunAfterTheFileWasReplaced) {
  ExpectLockAfter([this] {
    testing_support::WriteFile(temp_.path() / "new", "");
    fs::rename(temp_.path() / "new", path_);
  });
}

// Removing the held file by hand lets no second holder in: Windows refuses
// the removal, POSIX has the folder locked too; and the run turned away
// leaves no file of its own.
TEST_F(ArchiveLockTest, KeepsOutTheNextRunAfterTheHeldFileWasRemovedByHand) {
  ArchiveLock lock;
  std::string error;
  ASSERT_EQ(lock.TryLock(path_, &error, "migration"), ArchiveLockResult::kLocked) << error;
  boost::system::error_code ec;
  fs::remove(path_, ec);
  EXPECT_EQ(OtherRun(), ArchiveLockResult::kHeld);
  EXPECT_EQ(fs::exists(path_), static_cast<bool>(ec));
  lock.Release(false);
  EXPECT_EQ(OtherRun(), ArchiveLockResult::kLocked);
}

// Another run never finds the file half written, and the holder's rewrite
// leaves exactly the new contents.
TEST_F(ArchiveLockTest, MakesTheFileWholeAndRewritesIt) {
  ArchiveLock lock;
  std::string error;
  ASSERT_EQ(lock.TryLock(path_, &error, "check"), ArchiveLockResult::kLocked) << error;
  EXPECT_TRUE(lock.created());
  EXPECT_EQ(lock.Contents(), "check");
  for (const std::string contents : {"migration", "check"}) {
    ASSERT_TRUE(lock.Rewrite(contents, &error)) << error;
    EXPECT_EQ(lock.Contents(), contents);
  }
  lock.Release(false);
  // Windows lets no one else open the file while it is held.
  EXPECT_EQ(testing_support::ReadFile(path_), "check");
  // An existing file keeps what it holds.
  testing_support::WriteFile(path_, "");
  ASSERT_EQ(lock.TryLock(path_, &error, "check"), ArchiveLockResult::kLocked) << error;
  EXPECT_FALSE(lock.created());
  EXPECT_EQ(lock.Contents(), "");
  // No file of another name is left beside it.
  int entries = 0;
  for (fs::directory_iterator it(temp_.path()), end; it != end; ++it) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(ArchiveLockTest, RefusesAFolderInItsPlace) {
  fs::create_directory(path_);
  std::string error;
  ArchiveLock lock;
  EXPECT_EQ(lock.TryLock(path_, &error), ArchiveLockResult::kFailed);
  EXPECT_NE(error.find(".kestrel.lock"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(path_));
}

// A lock file that cannot be made is a failure that names it and gives the
// system's reason, not one that only another run's file would explain.
TEST_F(ArchiveLockTest, FailsWithTheReasonWhenTheFileCannotBeMade) {
  const std::string path = temp_.Utf8("gone/.kestrel.lock");
  std::string error;
  ArchiveLock lock;
  EXPECT_EQ(lock.TryLock(path, &error, "check"), ArchiveLockResult::kFailed);
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(testing_support::PathNotFoundText()), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(temp_.path() / "gone"));
}

}  // namespace
