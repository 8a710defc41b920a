/*
 * Tests of kes::BackupAction, run against a fresh temporary folder with an archive of three files
 * and an empty backup folder. Each test builds an action with one item per file, calls Backup and
 * then Restore, and checks where the files ended up, each item's done flag, and the ERROR lines
 * that were logged. A move action takes the sources away and puts them back. A copy action leaves
 * the sources in place and restores only the ones that are missing. Both Backup and Restore walk
 * the items in the order they were added and stop at the first failure, so a later call can take
 * up the rest.
 */
#include "kestrel/backup_action.h"

#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/support/log_capture.h"
#include "platform/system_error.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedLogCapture;
using testing_support::TempDir;
using testing_support::WriteFile;

// An archive with three legacy files "a", "b", "c" (content = name) and an
// empty backup folder, with an action over them.
class BackupActionTest : public ::testing::Test {
 protected:
  // Each file's content is its own name, so ReadFile shows which file landed where.
  void SetUp() override {
    for (const char* name : {"a", "b", "c"}) WriteFile(dir_.path() / "archive" / name, name);
    fs::create_directories(dir_.path() / "backup");
  }

  // move selects moving or copying. Items are added as a, b, c, which is also the order in which
  // DoneFlags reads them back.
  kes::BackupAction MakeAction(bool move) {
    kes::BackupAction action(move);
    for (const char* name : {"a", "b", "c"}) {
      action.AddItem(Archive(name), Backup(name));
    }
    return action;
  }

  std::wstring Archive(const std::string& name) const { return dir_.Wide("archive/" + name); }
  std::wstring Backup(const std::string& name) const { return dir_.Wide("backup/" + name); }
  fs::path ArchivePath(const std::string& name) const { return dir_.path() / "archive" / name; }
  fs::path BackupPath(const std::string& name) const { return dir_.path() / "backup" / name; }

  // Collects each item's done flag in the order items() holds them, so a result like {true, false,
  // false} means only a was backed up.
  static std::vector<bool> DoneFlags(const kes::BackupAction& action) {
    std::vector<bool> flags;
    for (const auto& item : action.items()) flags.push_back(item->done);
    return flags;
  }

  // The system's own text for the failure of the same copy made directly:
  // Linux's errno text, Windows' message for its own error code.
  static std::string CopyFailureText(const fs::path& from, const fs::path& to) {
    // Repeats the failing copy directly and turns its error code into the system's message, so the
    // expected log text matches the platform. If this copy succeeds, the marker text it returns
    // can never match a log line, and the check fails.
    boost::system::error_code ec;
    fs::copy_file(from, to, ec);
    return ec ? platform::SystemErrorMessage(ec.value()) : "(the copy succeeded)";
  }

  // Each test gets its own temporary folder.
  TempDir dir_;
};

// After a move the archive holds none of the files. A full restore clears every done flag.
TEST_F(BackupActionTest, MoveTakesTheFilesOutAndBack) {
  kes::BackupAction action = MakeAction(true);
  ASSERT_TRUE(action.Backup());
  EXPECT_EQ(DoneFlags(action), std::vector<bool>({true, true, true}));
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_FALSE(fs::exists(ArchivePath(name))) << name;
    EXPECT_EQ(ReadFile(BackupPath(name)), name);
  }

  ASSERT_TRUE(action.Restore());
  EXPECT_EQ(DoneFlags(action), std::vector<bool>({false, false, false}));
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(ReadFile(ArchivePath(name)), name);
    EXPECT_FALSE(fs::exists(BackupPath(name))) << name;
  }
}

// A copy backup keeps both copies and still marks every item as done.
TEST_F(BackupActionTest, CopyLeavesTheArchiveAsItWas) {
  kes::BackupAction action = MakeAction(false);
  ASSERT_TRUE(action.Backup());
  EXPECT_EQ(DoneFlags(action), std::vector<bool>({true, true, true}));
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(ReadFile(ArchivePath(name)), name);
    EXPECT_EQ(ReadFile(BackupPath(name)), name);
  }

  // The sources are still there: restoring keeps them and copies nothing.
  WriteFile(ArchivePath("b"), "changed meanwhile");
  // Restore still clears the flags. The source b, changed after the backup, is not overwritten.
  ASSERT_TRUE(action.Restore());
  EXPECT_EQ(DoneFlags(action), std::vector<bool>({false, false, false}));
  EXPECT_EQ(ReadFile(ArchivePath("b")), "changed meanwhile");
  EXPECT_EQ(ReadFile(ArchivePath("a")), "a");
}

// Only c is gone from the archive, so only c is copied back. Its backup copy stays.
TEST_F(BackupActionTest, CopyRestorePutsBackOnlyAMissingSource) {
  kes::BackupAction action = MakeAction(false);
  ASSERT_TRUE(action.Backup());
  fs::remove(ArchivePath("c"));
  ASSERT_TRUE(action.Restore());
  EXPECT_EQ(ReadFile(ArchivePath("c")), "c");
  EXPECT_EQ(ReadFile(BackupPath("c")), "c");
}

// An existing backup file is never replaced. The first item fails, so no item is marked done and b
// and c are not tried.
TEST_F(BackupActionTest, CopyOntoAnExistingBackupFails) {
  WriteFile(BackupPath("a"), "older copy");
  kes::BackupAction action = MakeAction(false);
  ScopedLogCapture log;
  EXPECT_FALSE(action.Backup());
  EXPECT_EQ(ReadFile(BackupPath("a")), "older copy");
  EXPECT_EQ(DoneFlags(action), std::vector<bool>({false, false, false}));
  EXPECT_TRUE(log.HasLine("ERROR", "Failed to backup file from " + dir_.Utf8("archive/a") + " to " +
                                       dir_.Utf8("backup/a") + ":" +
                                       CopyFailureText(ArchivePath("a"), BackupPath("a"))));
}

// The loop uses its own TempDir in each pass, because the fixture's archive still holds b.
// Removing b makes a succeed, b fail, and c remain untouched.
TEST_F(BackupActionTest, BackupStopsAtTheFailingItem) {
  for (bool move : {true, false}) {
    SCOPED_TRACE(move ? "move" : "copy");
    TempDir dir;
    kes::BackupAction action(move);
    for (const char* name : {"a", "b", "c"}) WriteFile(dir.path() / "archive" / name, name);
    fs::remove(dir.path() / "archive" / "b");
    fs::create_directories(dir.path() / "backup");
    for (const char* name : {"a", "b", "c"}) {
      action.AddItem(dir.Wide(std::string("archive/") + name), dir.Wide(std::string("backup/") + name));
    }

    ScopedLogCapture log;
    EXPECT_FALSE(action.Backup());
    EXPECT_EQ(DoneFlags(action), std::vector<bool>({true, false, false}));
    EXPECT_TRUE(fs::exists(dir.path() / "backup" / "a"));
    EXPECT_FALSE(fs::exists(dir.path() / "backup" / "c"));  // not tried
    EXPECT_EQ(ReadFile(dir.path() / "archive" / "c"), "c");
    const std::string missing = CopyFailureText(dir.path() / "archive" / "b", dir.path() / "backup" / "b");
    EXPECT_TRUE(log.HasLine("ERROR", "Failed to backup file from " + dir.Utf8("archive/b") + " to " +
                                         dir.Utf8("backup/b") + ":" + missing));

    // Only what was backed up goes back.
    EXPECT_TRUE(action.Restore());
    EXPECT_EQ(ReadFile(dir.path() / "archive" / "a"), "a");
    EXPECT_FALSE(fs::exists(dir.path() / "archive" / "b"));
  }
}

// Restore goes in order: a comes back, a new file blocks b, and c is not tried, which leaves flags
// {false, true, true}.
TEST_F(BackupActionTest, RestoreStopsAtTheFirstFailure) {
  kes::BackupAction action = MakeAction(true);
  ASSERT_TRUE(action.Backup());
  WriteFile(ArchivePath("b"), "a new file in the way");

  ScopedLogCapture log;
  EXPECT_FALSE(action.Restore());
  EXPECT_EQ(DoneFlags(action), std::vector<bool>({false, true, true}));
  EXPECT_EQ(ReadFile(ArchivePath("a")), "a");
  EXPECT_EQ(ReadFile(ArchivePath("b")), "a new file in the way");
  EXPECT_EQ(ReadFile(BackupPath("b")), "b");
  EXPECT_EQ(ReadFile(BackupPath("c")), "c");  // left in the backup folder
  EXPECT_FALSE(fs::exists(ArchivePath("c")));
  // Only the text up to the colon is checked, since the system's reason depends on the platform.
  EXPECT_TRUE(log.HasLine("ERROR", "Failed to restore file from " + dir_.Utf8("backup/b") + " to " +
                                       dir_.Utf8("archive/b") + ":"));

  // Once the way is clear, a second restore brings the rest back.
  fs::remove(ArchivePath("b"));
  // The second call handles only items still marked done, b and c.
  EXPECT_TRUE(action.Restore());
  EXPECT_EQ(DoneFlags(action), std::vector<bool>({false, false, false}));
  EXPECT_EQ(ReadFile(ArchivePath("b")), "b");
  EXPECT_EQ(ReadFile(ArchivePath("c")), "c");
}

// Pushing into the vector copies or moves the action. The stored action must still copy, leaving
// the source a in place.
TEST_F(BackupActionTest, CopiedActionKeepsItsItemKind) {
  // The manager keeps its actions in a vector: a stored copy must still copy.
  std::vector<kes::BackupAction> actions;
  actions.push_back(MakeAction(false));
  ASSERT_TRUE(actions.front().Backup());
  EXPECT_EQ(ReadFile(ArchivePath("a")), "a");
  EXPECT_EQ(ReadFile(BackupPath("a")), "a");
}

// The name is given in UTF-8 bytes. No such source exists, so Backup fails, and the logged path
// must show the same UTF-8 bytes that dir_.Utf8 builds.
TEST_F(BackupActionTest, PathsAreLoggedInUtf8) {
  const std::string name = "\xC3\xA9t\xC3\xA9";  // "été"
  kes::BackupAction action(true);
  action.AddItem(Archive(name), Backup(name));
  ScopedLogCapture log;
  EXPECT_FALSE(action.Backup());
  EXPECT_TRUE(log.HasLine("ERROR", "Failed to backup file from " + dir_.Utf8("archive/" + name)));
}

}  // namespace
