/*
 * Tests kes::RecoverSanityCheckDir on an archive root that holds a ".sanity_check" folder with
 * copies of legacy files in folders below "backup". The tests expect these outcomes: a copy whose
 * original is missing is moved back, a copy equal to its original is dropped, and the folder is
 * removed only when nothing differs. When a step fails or an entry cannot be read, the call
 * returns false and keeps the backups. Each test builds a tree in a fresh TempDir with MakeTree,
 * runs the recovery, then checks contents, missing paths and captured log lines.
 */
#include "kestrel/sanity_check_recovery.h"

#include <map>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/support/log_capture.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedLogCapture;
using testing_support::TempDir;
using testing_support::WithSystemSeparators;
using testing_support::WriteFile;

// Two distinct backup folders, relative to the archive root; the trailing '/' lets a file name be
// appended directly, and on its own it marks a folder in a Tree.
const std::string kBackup = ".sanity_check/backup/0f8fad5b-d9cb-469f-a165-70867728950e/";
const std::string kOtherBackup = ".sanity_check/backup/7c9e6679-7425-40de-944b-e07fc1f90ae7/";

// Files of the archive root, relative path to content; a path ending in '/'
// is a folder.
using Tree = std::map<std::string, std::string>;

// Walks the map in sorted key order, making folders for keys ending in '/' and writing every other
// key as a file; keys must not be empty, since their last character is read.
void MakeTree(const fs::path& root, const Tree& tree) {
  for (const auto& entry : tree) {
    if (entry.first.back() == '/') {
      fs::create_directories(root / entry.first);
    } else {
      WriteFile(root / entry.first, entry.second);
    }
  }
}

// A path below the root as the log names it.
std::string Logged(const TempDir& root, const std::string& relative) {
  // Expected log text is built the way the program prints paths, in UTF-8 with the system's
  // separators, so matches hold on any platform.
  return WithSystemSeparators(root.Utf8(relative));
}

// Whether the entry is there under exactly this name, letter case
// included, which a case-blind file system's own lookup does not tell.
bool ExistsAsNamed(const fs::path& root, const std::string& relative) {
  // Lists each level and compares names exactly, so ".trq_data" is reported absent when only
  // ".TRQ_DATA" exists, where fs::exists on a case-blind system would say true.
  fs::path at = root;
  for (const fs::path& element : fs::path(relative)) {
    bool found = false;
    boost::system::error_code ec;
    // A listing error ends the scan with found still false, so an unreadable level counts as
    // absent; an empty relative path has no elements and yields true.
    for (fs::directory_iterator it(at, ec), end; !ec && !found && it != end; it.increment(ec)) {
      found = it->path().filename() == element;
    }
    if (!found) return false;
    at /= element;
  }
  return true;
}

// One scenario for the table-driven test: what labels the failure trace, and before is the tree
// built ahead of the call.
struct RecoveryCase {
  const char* what;
  Tree before;
  bool kept;        // whether ".sanity_check" is still there afterwards
  Tree after;       // files that must hold these contents afterwards
  std::vector<std::string> absent;  // paths that must not exist afterwards
};

TEST(RecoverSanityCheckDirTest, PutsLegacyFilesBackAndRemovesTheFolder) {
  // Together the cases set these rules. Table files return to the root and journals to
  // .trq_data/jrndir, or to db_journal when .trq_data/.version_4.4 exists. Files in
  // JrnFromTabulix, DBFromJournal or with other names are dropped with the folder. Names already
  // on disk keep their letter case. Content, not size, decides whether a copy is equal.
  const RecoveryCase cases[] = {
      {"originals present and identical",
       {{"PATIENTS.DBF", "dbf"}, {"PATIENTS.cdx", "cdx"}, {".trq_data/jrndir/a.jrn", "j"},
        {kBackup + "PATIENTS.DBF", "dbf"}, {kBackup + "PATIENTS.cdx", "cdx"}, {kBackup + "a.jrn", "j"}},
       false,
       {{"PATIENTS.DBF", "dbf"}, {"PATIENTS.cdx", "cdx"}, {".trq_data/jrndir/a.jrn", "j"}},
       {}},
      {"originals missing: table to the root, journal to a new jrndir",
       {{kBackup + "PATIENTS.DBF", "dbf"}, {kBackup + "PATIENTS.fpt", "fpt"}, {kBackup + "a.jrn", "j"},
        {kBackup + "B.JRN", "k"}},
       false,
       {{"PATIENTS.DBF", "dbf"}, {"PATIENTS.fpt", "fpt"}, {".trq_data/jrndir/a.jrn", "j"},
        {".trq_data/jrndir/B.JRN", "k"}},
       {}},
      {"journal of a 4.4 archive goes to db_journal",
       {{".trq_data/.version_4.4/", ""}, {kBackup + "a.jrn", "j"}},
       false,
       {{".trq_data/.version_4.4/db_journal/a.jrn", "j"}},
       {".trq_data/jrndir"}},
      {"conversion outputs are not legacy files",
       {{"PATIENTS.DBF", "dbf"}, {kBackup + "PATIENTS.DBF", "dbf"}, {kBackup + "JrnFromTabulix/t.jrn", "t"},
        {kBackup + "DBFromJournal/patient.db", "db"}, {kBackup + "DBFromJournal/PATIENTS.fpt", "x"},
        {kBackup + "notes.txt", "n"}},
       false,
       {{"PATIENTS.DBF", "dbf"}},
       {".trq_data", "t.jrn", "PATIENTS.fpt", "patient.db", "notes.txt"}},
      {"names in any letter case, the names on disk kept",
       {{"Patients.Dbf", "dbf"}, {".TRQ_DATA/JRNDIR/", ""},
        {".SANITY_CHECK/Backup/0f8fad5b-d9cb-469f-a165-70867728950e/PATIENTS.DBF", "dbf"},
        {".SANITY_CHECK/Backup/0f8fad5b-d9cb-469f-a165-70867728950e/patients.CDX", "cdx"},
        {".SANITY_CHECK/Backup/0f8fad5b-d9cb-469f-a165-70867728950e/a.Jrn", "j"}},
       false,
       {{"Patients.Dbf", "dbf"}, {"patients.CDX", "cdx"}, {".TRQ_DATA/JRNDIR/a.Jrn", "j"}},
       {"PATIENTS.DBF", ".trq_data", ".SANITY_CHECK"}},
      {"a copy that differs from its original is kept",
       {{"PATIENTS.DBF", "new"}, {"PATIENTS.cdx", "cdx"}, {kBackup + "PATIENTS.DBF", "old"},
        {kBackup + "PATIENTS.cdx", "cdx"}, {kBackup + "a.jrn", "j"}},
       true,
       {{"PATIENTS.DBF", "new"}, {kBackup + "PATIENTS.DBF", "old"}, {".trq_data/jrndir/a.jrn", "j"}},
       {kBackup + "a.jrn"}},
      {"a copy of the same size but other bytes is kept",
       {{"PATIENTS.DBF", "abc"}, {kBackup + "PATIENTS.DBF", "abd"}},
       true,
       {{"PATIENTS.DBF", "abc"}, {kBackup + "PATIENTS.DBF", "abd"}},
       {}},
      {"a folder without backups goes",
       {{".sanity_check/other/", ""}},
       false,
       {},
       {}},
  };
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    MakeTree(root.path(), c.before);
    EXPECT_TRUE(kes::RecoverSanityCheckDir(root.Wide()));
    // Both spellings are checked because one case builds the folder in capitals, and a
    // case-sensitive file system would not find it under the other name.
    EXPECT_EQ(fs::exists(root.path() / ".sanity_check") || fs::exists(root.path() / ".SANITY_CHECK"), c.kept);
    for (const auto& file : c.after) EXPECT_EQ(ReadFile(root.path() / file.first), file.second) << file.first;
    // ExistsAsNamed makes checks such as "PATIENTS.DBF" absent meaningful when "Patients.Dbf"
    // exists on a case-blind file system.
    for (const std::string& path : c.absent) EXPECT_FALSE(ExistsAsNamed(root.path(), path)) << path;
  }
}

// The same table in two backups, named in different letter case, must go back as one file: names
// are matched regardless of case even on a case-sensitive system.
TEST(RecoverSanityCheckDirTest, FileInTwoBackupFoldersGoesBackOnce) {
  TempDir root;
  MakeTree(root.path(), {{kBackup + "PATIENTS.DBF", "dbf"}, {kOtherBackup + "patients.dbf", "dbf"}});
  EXPECT_TRUE(kes::RecoverSanityCheckDir(root.Wide()));
  // Whichever came first went back; the other was found equal to it.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(root.path())) {
    names.push_back(entry.path().filename().string());
  }
  // A single entry in the root also shows that ".sanity_check" itself was removed; the file is
  // read under whichever name was listed, since that depends on which backup came first.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(ReadFile(root.path() / names.front()), "dbf");
}

TEST(RecoverSanityCheckDirTest, LogsWhatItDoes) {
  TempDir root;
  // The journal has no original and is moved back, while the table copy differs from its original,
  // so the first run must keep the folder and warn.
  MakeTree(root.path(), {{"PATIENTS.DBF", "new"}, {kBackup + "PATIENTS.DBF", "old"}, {kBackup + "a.jrn", "j"}});
  ScopedLogCapture log;
  EXPECT_TRUE(kes::RecoverSanityCheckDir(root.Wide()));
  const std::string sanity_dir = Logged(root, ".sanity_check");
  EXPECT_TRUE(log.HasLine("INFO", "Moved " + Logged(root, kBackup + "a.jrn") + " back to " +
                                      Logged(root, ".trq_data/jrndir/a.jrn") + "."));
  EXPECT_TRUE(log.HasLine("WARN", "Kept the sanity check folder " + sanity_dir + " left by an earlier run: " +
                                      Logged(root, kBackup + "PATIENTS.DBF") + " differs from " +
                                      Logged(root, "PATIENTS.DBF") + "."));

  // Once the root original is gone, a second run over the kept folder moves the old copy back, and
  // with nothing differing left it removes the folder.
  fs::remove(root.path() / "PATIENTS.DBF");
  ScopedLogCapture second;
  EXPECT_TRUE(kes::RecoverSanityCheckDir(root.Wide()));
  EXPECT_EQ(ReadFile(root.path() / "PATIENTS.DBF"), "old");
  EXPECT_TRUE(second.HasLine("INFO", "Removed the sanity check folder " + sanity_dir + " left by an earlier run."));
}

TEST(RecoverSanityCheckDirTest, NoFolderIsNothingToDo) {
  TempDir root;
  WriteFile(root.path() / "PATIENTS.DBF", "dbf");
  // Capturing from info upward shows that an absent folder produces no message at all, and the
  // call still succeeds.
  ScopedLogCapture log(spdlog::level::info);
  EXPECT_TRUE(kes::RecoverSanityCheckDir(root.Wide()));
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(ReadFile(root.path() / "PATIENTS.DBF"), "dbf");
}

TEST(RecoverSanityCheckDirTest, FailedMoveBackRemovesNothing) {
  TempDir root;
  // A file stands where the journal folder must be made.
  MakeTree(root.path(), {{".trq_data/jrndir", "not a folder"}, {kBackup + "PATIENTS.DBF", "dbf"},
                         {kBackup + "a.jrn", "j"}, {kBackup + "b.jrn", "k"}});
  ScopedLogCapture log;
  EXPECT_FALSE(kes::RecoverSanityCheckDir(root.Wide()));
  // Both journals must still be in the backup; the concatenation checks their contents together.
  EXPECT_EQ(ReadFile(root.path() / kBackup / "a.jrn") + ReadFile(root.path() / kBackup / "b.jrn"), "jk");
  // A table file moved back before the failure is in its place: nothing is lost.
  EXPECT_EQ(ReadFile(root.path() / "PATIENTS.DBF") + ReadFile(root.path() / kBackup / "PATIENTS.DBF"), "dbf");
  // The file that blocked the folder is left untouched.
  EXPECT_EQ(ReadFile(root.path() / ".trq_data/jrndir"), "not a folder");
  EXPECT_TRUE(log.HasLine("ERROR", "the sanity check folder " + Logged(root, ".sanity_check") +
                                       " left by an earlier run"));
}

TEST(RecoverSanityCheckDirTest, WhatCannotBeCheckedIsKept) {
  struct Case {
    const char* what;
    Tree before;
    std::string error;
  };
  // A file named ".sanity_check" and a "backup" that is a file instead of a folder each make the
  // call fail and leave the tree as it was.
  const Case cases[] = {
      {"a file named like the folder", {{".sanity_check", "x"}}, "is not a folder."},
      {"a backup that cannot be listed", {{".sanity_check/backup", "x"}}, "Cannot look through"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    MakeTree(root.path(), c.before);
    ScopedLogCapture log;
    EXPECT_FALSE(kes::RecoverSanityCheckDir(root.Wide()));
    for (const auto& file : c.before) EXPECT_EQ(ReadFile(root.path() / file.first), file.second);
    // The error line must carry both the case's message and the folder's logged path.
    EXPECT_TRUE(log.HasLine("ERROR", c.error, Logged(root, ".sanity_check")));
  }
}

TEST(RecoverSanityCheckDirTest, UnreadableEntryIsKept) {
  // A link to nowhere cannot be read: it could be a legacy file or a backup folder.
  for (const std::string& link : {kBackup + "PATIENTS.DBF", std::string(".sanity_check/backup/other")}) {
    SCOPED_TRACE(link);
    TempDir root;
    MakeTree(root.path(), {{kBackup + "a.jrn", "j"}});
    fs::create_symlink(root.path() / "nowhere", root.path() / link);
    ScopedLogCapture log;
    EXPECT_FALSE(kes::RecoverSanityCheckDir(root.Wide()));
    EXPECT_EQ(ReadFile(root.path() / kBackup / "a.jrn"), "j");
    // The error names the unreadable link by its logged path.
    EXPECT_TRUE(log.HasLine("ERROR", "Cannot read " + Logged(root, link)));
  }
}

}  // namespace
