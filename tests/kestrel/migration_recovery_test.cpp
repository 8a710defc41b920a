/*
 * Tests the recovery of interrupted migrations: a backup folder below the archive is marked with a
 * JSON file that lists the files moved into it, and recovery moves each one back and then removes
 * the folder. The fixture builds the archive under a temporary folder, writes files with Make and
 * marks a backup folder with Mark through WriteMigrationMarker. The tests then call
 * ReadMigrationMarker, RecoverInterruptedMigrations, HasInterruptedMigration and
 * CloseRecoveredBackupDirs, and check the resulting tree and the lines captured by
 * ScopedLogCapture. Each table-driven test removes the whole archive before every case, because a
 * folder can be marked only once.
 */
#include "kestrel/migration_recovery.h"

#include <map>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/time_util.h"
#include "kestrel/migration_marker.h"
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

// The backup folder, relative to the archive root, that Mark uses by default and the tests fill.
const std::string kBackup = ".data/backup/0f8fad5b-d9cb-469f-a165-70867728950e";

// Relative path to content.
using Tree = std::map<std::string, std::string>;

// A relative path as the marker's JSON text holds it: with the system's
// separators, each '\' escaped.
std::string InJson(const std::string& relative) {
  // WithSystemSeparators swaps the separators first, so a path becomes, for example,
  // ".trq_data\\jrndir\\a.jrn" with both backslashes doubled where the separator is '\'. It stays
  // unchanged where the separator is '/'.
  std::string text;
  for (char c : WithSystemSeparators(relative)) {
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

class MigrationRecoveryTest : public ::testing::Test {
 protected:
  // The product takes wide strings; the archive folder is always named "Archive" below the
  // temporary folder.
  std::wstring Root() const { return temp_.Wide("Archive"); }
  fs::path Path(const std::string& relative) const { return temp_.path() / "Archive" / relative; }
  // Paths as the product joins them, below the archive and below the
  // temporary folder.
  std::wstring Wide(const std::string& relative) const {
    // Joined the same way the product joins paths, so that the strings compare equal to the paths
    // it reads back.
    return WithSystemSeparators(temp_.Wide("Archive/" + relative));
  }
  std::string Utf8(const std::string& below_temp) const {
    return WithSystemSeparators(temp_.Utf8(below_temp));
  }

  // Writes each relative path with its content; the map keeps the entries ordered by path.
  void Make(const Tree& tree) {
    for (const auto& entry : tree) WriteFile(Path(entry.first), entry.second);
  }

  // Marks the backup folder for the files (relative to the root), each
  // backed up under its own name.
  void Mark(const std::vector<std::string>& sources, const std::string& backup = kBackup,
            int64_t highest_patient_id = kes::kNoPatientId, int64_t started = 0) {
    // The marker is written inside the backup folder, so the folder has to exist first.
    fs::create_directories(Path(backup));
    std::vector<kes::MarkedFile> files;
    for (const std::string& source : sources) {
      // Each backup path is the backup folder plus the source's file name alone, so
      // ".trq_data/jrndir/a.jrn" maps to kBackup + "/a.jrn".
      files.push_back({Wide(source), Wide(backup + "/" + fs::path(source).filename().string())});
    }
    std::string error;
    ASSERT_TRUE(
        kes::WriteMigrationMarker(Root(), Wide(backup), files, &error, highest_patient_id, started))
        << error;
  }

  TempDir temp_;
};

TEST_F(MigrationRecoveryTest, MarkerListsTheFilesRelativeToTheRoot) {
  Mark({"PATIENTS.DBF", ".trq_data/jrndir/a.jrn"});
  // The marker's fixed file name inside the backup folder.
  const std::string text = ReadFile(Path(kBackup + "/migration_in_progress.json"));
  EXPECT_NE(text.find("\"source\" : \"" + InJson(".trq_data/jrndir/a.jrn") + "\""), std::string::npos)
      << text;
  // The backup side is stored as a bare file name, relative to the backup folder.
  EXPECT_NE(text.find("\"backup\" : \"a.jrn\""), std::string::npos) << text;
  // No absolute path is stored, which is what lets the rename below keep the mark valid.
  EXPECT_EQ(text.find(temp_.Utf8()), std::string::npos) << text;

  // Read under another name of the same archive, the paths follow it.
  fs::rename(temp_.path() / "Archive", temp_.path() / "Moved");
  std::vector<kes::MarkedFile> files;
  std::string error;
  const std::wstring moved_backup = WithSystemSeparators(temp_.Wide("Moved/" + kBackup));
  // Reading against the new root rebuilds absolute paths below "Moved".
  ASSERT_TRUE(kes::ReadMigrationMarker(temp_.Wide("Moved"), moved_backup, files, &error)) << error;
  ASSERT_EQ(files.size(), 2u);
  // The files come back in the order Mark listed them, so index 1 is a.jrn.
  EXPECT_EQ(files[1].source, WithSystemSeparators(temp_.Wide("Moved/.trq_data/jrndir/a.jrn")));
  EXPECT_EQ(files[1].backup_path, WithSystemSeparators(temp_.Wide("Moved/" + kBackup + "/a.jrn")));

  // A folder is marked once.
  EXPECT_FALSE(kes::WriteMigrationMarker(temp_.Wide("Moved"), moved_backup, files, &error));
}

// The server's highest patient id before a migration's first insert: what
// the mark records is read back, and a mark without it (an earlier
// version's) or with something else in its place records none. The start
// it records is now, or the one it is given (that of the runs a completing
// run stands for).
TEST_F(MigrationRecoveryTest, MarkerKeepsTheHighestPatientId) {
  const struct {
    // With a non-empty text the marker is written by hand, and `written` and `started` are then
    // unused.
    const char* text;  // the member as written, or empty for Mark's own
    int64_t written;
    int64_t read;
    // 0 asks the mark to record the current time.
    int64_t started = 0;  // given to the mark; 0 for now
  } cases[] = {
      {"", 0, 0},
      {"", 41, 41},
      {"", kes::kNoPatientId, kes::kNoPatientId},
      {"", kes::kNoPatientId, kes::kNoPatientId, 1700000000},
      {R"("highest_patient_id": "41", )", 0, kes::kNoPatientId},
      {R"("highest_patient_id": -5, )", 0, kes::kNoPatientId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << c.written);
    fs::remove_all(temp_.path() / "Archive");
    // Taken before marking, so a mark that records now must hold a value of at least this.
    const int64_t before = base::NowSeconds();
    if (*c.text == '\0') {
      Mark({"PATIENTS.DBF"}, kBackup, c.written, c.started);
    } else {
      // A hand-written marker with an empty file list, so the read succeeds and only the id member
      // is tested.
      WriteFile(Path(kBackup + "/migration_in_progress.json"),
                std::string("{") + c.text + R"("files": []})");
    }
    std::vector<kes::MarkedFile> files;
    std::string error;
    // Sentinels that would show through if the read left the outputs untouched.
    int64_t started = -1;
    int64_t highest = 12345;
    ASSERT_TRUE(kes::ReadMigrationMarker(Root(), Wide(kBackup), files, &error, &started, &highest))
        << error;
    EXPECT_EQ(highest, c.read);
    if (*c.text == '\0') {
      // Only marks written by Mark record a start; a given start must be read back exactly.
      EXPECT_TRUE(c.started != 0 ? started == c.started : started >= before) << started;
    }
  }
}

// A run that completes interrupted migrations learns the lowest highest
// patient id that their marks record and their earliest start, and the
// marks stay until it closes the folders, once its own mark holds that.
TEST_F(MigrationRecoveryTest, RecoveredMarksStayUntilTheCompletingRunClosesThem) {
  // A second backup folder, so that recovery has two marks to combine.
  const std::string second = ".data/backup/7c9e6679-7425-40de-944b-e07fc1f90ae7";
  const struct {
    const char* what;
    int64_t first_id;
    int64_t second_id;
    // The lower of the two ids, 25 for 40 and 25; a single mark without an id makes the result
    // none.
    int64_t lowest;
  } cases[] = {
      {"both record one", 40, 25, 25},
      {"one records none", 40, kes::kNoPatientId, kes::kNoPatientId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(temp_.path() / "Archive");
    Mark({"PATIENTS.DBF"}, kBackup, c.first_id);
    Make({{kBackup + "/PATIENTS.DBF", "dbf"}});
    Mark({"PATIENTS.cdx"}, second, c.second_id);
    Make({{second + "/PATIENTS.cdx", "cdx"}});
    kes::InterruptedMigrations found;
    // Recovery moves each file back but keeps both marked folders, as the checks below show.
    ASSERT_TRUE(kes::RecoverInterruptedMigrations(Root(), &found));
    EXPECT_EQ(found.highest_patient_id, c.lowest);
    EXPECT_NE(found.started, 0);
    EXPECT_EQ(found.backup_dirs.size(), 2u);
    EXPECT_EQ(ReadFile(Path("PATIENTS.DBF")), "dbf");
    EXPECT_EQ(ReadFile(Path("PATIENTS.cdx")), "cdx");
    // A run stopped now still finds both, and what they recorded.
    EXPECT_TRUE(kes::HasInterruptedMigration(Root()));
    kes::InterruptedMigrations again;
    ASSERT_TRUE(kes::RecoverInterruptedMigrations(Root(), &again));
    EXPECT_EQ(again.highest_patient_id, c.lowest);
    EXPECT_EQ(again.backup_dirs.size(), 2u);

    // Only this call removes the folders and their marks.
    kes::CloseRecoveredBackupDirs(found.backup_dirs);
    EXPECT_FALSE(kes::HasInterruptedMigration(Root()));
    EXPECT_FALSE(fs::exists(Path(kBackup)));
    EXPECT_FALSE(fs::exists(Path(second)));
  }
}

TEST_F(MigrationRecoveryTest, MarkerNamingPlacesOutsideItsFoldersIsRefused) {
  // In each entry a path leaves its folder, or the backup is missing; every one makes the whole
  // mark unreadable.
  const char* const entries[] = {
      R"({"source": "../elsewhere/PATIENTS.DBF", "backup": "PATIENTS.DBF"})",
      R"({"source": "/etc/PATIENTS.DBF", "backup": "PATIENTS.DBF"})",
      R"({"source": "PATIENTS.DBF", "backup": "../PATIENTS.DBF"})",
      R"({"source": "PATIENTS.DBF", "backup": "sub/PATIENTS.DBF"})",
      R"({"source": "PATIENTS.DBF"})",
  };
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    // The mark is rewritten for each entry over the same backup folder.
    WriteFile(Path(kBackup + "/migration_in_progress.json"), std::string("{\"files\": [") + entry + "]}");
    WriteFile(Path(kBackup + "/PATIENTS.DBF"), "dbf");
    ScopedLogCapture log;
    EXPECT_FALSE(kes::RecoverInterruptedMigrations(Root()));
    EXPECT_TRUE(log.HasLine("ERROR", "Cannot read the mark of the backup folder " +
                                         Utf8("Archive/" + kBackup)));
    // A refused mark moves nothing: the backup copy stays and the archive gets no file.
    EXPECT_TRUE(fs::exists(Path(kBackup + "/PATIENTS.DBF")));
    EXPECT_FALSE(fs::exists(Path("PATIENTS.DBF")));
  }
}

TEST_F(MigrationRecoveryTest, MovesBackWhatLeftTheArchiveAndRemovesTheFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> marked;
    Tree before;
    Tree after;
  };
  // Each case names what the backup folder and the archive held when the run stopped.
  const Case cases[] = {
      {"killed during the backup: one file moved, two still in the archive",
       {"PATIENTS.cdx", "PATIENTS.DBF", "PATIENTS.fpt"},
       {{kBackup + "/PATIENTS.cdx", "cdx"}, {"PATIENTS.DBF", "dbf"}, {"PATIENTS.fpt", "fpt"}},
       {{"PATIENTS.cdx", "cdx"}, {"PATIENTS.DBF", "dbf"}, {"PATIENTS.fpt", "fpt"}}},
      {"killed after the conversion: its output goes, a lost folder is made again",
       {".trq_data/jrndir/a.jrn", ".trq_data/jrndir/b.jrn"},
       {{kBackup + "/a.jrn", "a"}, {kBackup + "/b.jrn", "b"},
        {kBackup + "/DBFromJournal/patient.db", "db"}, {kBackup + "/JrnFromTabulix/x.jrn", "x"}},
       {{".trq_data/jrndir/a.jrn", "a"}, {".trq_data/jrndir/b.jrn", "b"}}},
      {"killed after marking, before the first move", {"PATIENTS.DBF"},
       {{"PATIENTS.DBF", "dbf"}},
       {{"PATIENTS.DBF", "dbf"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(temp_.path() / "Archive");
    Mark(c.marked);
    Make(c.before);
    ScopedLogCapture log;
    ASSERT_TRUE(kes::RecoverInterruptedMigrations(Root()));
    ASSERT_FALSE(kes::HasInterruptedMigration(Root()));
    for (const auto& file : c.after) EXPECT_EQ(ReadFile(Path(file.first)), file.second) << file.first;
    EXPECT_FALSE(fs::exists(Path(kBackup)));
    EXPECT_TRUE(log.HasLine("INFO", "Removed the backup folder " + Utf8("Archive/" + kBackup)));
    for (const auto& file : c.before) {
      // Skips archive files and conversion output (names containing "From"): the output is
      // deleted, not moved back. rfind with position 0 tests for a prefix.
      if (file.first.rfind(kBackup, 0) != 0 || file.first.find("From") != std::string::npos) continue;
      EXPECT_TRUE(log.HasLine("INFO", "Moved " + Utf8("Archive/" + file.first) + " back to "))
          << file.first;
    }
  }
}

TEST_F(MigrationRecoveryTest, NeverMovesOverAnOriginalAndKeepsTheFolderUnmarked) {
  Mark({"PATIENTS.DBF", "PATIENTS.cdx"});
  // The archive still holds its own PATIENTS.DBF, so the backed-up copy must not replace it.
  Make({{"PATIENTS.DBF", "the archive's own"}, {kBackup + "/PATIENTS.DBF", "backed up"},
        {kBackup + "/PATIENTS.cdx", "cdx"}});
  ScopedLogCapture log;
  ASSERT_TRUE(kes::RecoverInterruptedMigrations(Root()));
  EXPECT_EQ(ReadFile(Path("PATIENTS.DBF")), "the archive's own");
  EXPECT_EQ(ReadFile(Path("PATIENTS.cdx")), "cdx");
  EXPECT_EQ(ReadFile(Path(kBackup + "/PATIENTS.DBF")), "backed up");
  // The mark is removed even though the folder is kept, so later runs do not retry it.
  EXPECT_FALSE(fs::exists(Path(kBackup + "/migration_in_progress.json")));
  EXPECT_FALSE(kes::HasInterruptedMigration(Root()));
  EXPECT_TRUE(log.HasLine("WARN", "Kept the backup folder " + Utf8("Archive/" + kBackup)));
}

TEST_F(MigrationRecoveryTest, UnmarkedBackupFoldersAreLeftAlone) {
  // The backup of a migration that ended.
  Make({{kBackup + "/PATIENTS.DBF", "dbf"}, {kBackup + "/DBFromJournal/patient.db", "db"}});
  EXPECT_FALSE(kes::HasInterruptedMigration(Root()));
  ASSERT_TRUE(kes::RecoverInterruptedMigrations(Root()));
  EXPECT_EQ(ReadFile(Path(kBackup + "/DBFromJournal/patient.db")), "db");
  EXPECT_FALSE(fs::exists(Path("PATIENTS.DBF")));
  // No backup folder at all.
  fs::remove_all(temp_.path() / "Archive");
  fs::create_directories(temp_.path() / "Archive");
  // An archive without any backup folder is a successful run.
  EXPECT_TRUE(kes::RecoverInterruptedMigrations(Root()));
}

TEST_F(MigrationRecoveryTest, FailedMoveBackStopsWithTheFolderNamedAndMarked) {
  Mark({".trq_data/jrndir/a.jrn"});
  // A file named ".trq_data" stops the jrndir folder from being created, so the move back fails.
  Make({{kBackup + "/a.jrn", "a"}, {".trq_data", "a file where the folder belongs"}});
  ScopedLogCapture log;
  EXPECT_FALSE(kes::RecoverInterruptedMigrations(Root()));
  EXPECT_TRUE(log.HasLine("ERROR", "Failed to move " + Utf8("Archive/" + kBackup + "/a.jrn"),
                          "from the backup folder " + Utf8("Archive/" + kBackup)));
  EXPECT_EQ(ReadFile(Path(kBackup + "/a.jrn")), "a");
  // The mark stays, so a later run finds the folder and tries again.
  EXPECT_TRUE(kes::HasInterruptedMigration(Root()));
}

}  // namespace
