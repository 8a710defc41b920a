// Migrations of generated archives through the whole manager, against the
// SQL Server stand-in.

#include <sqlite3.h>

#include <regex>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/product_util.h"
#include "config/qora_config.h"
#include "kestrel/migrator.h"
#include "kestrel/support/machine_registry.h"
#include "kestrel/support/upgrade_fixture.h"
#include "kestrel/upgrade_reporter.h"
#include "platform/sqlserver/instance_layout.h"

namespace upgrade_testing {
namespace {

int CountRows(const std::string& database, const std::string& table) {
  const std::string file = platform::sqlserver::FindInstanceFolder("VAVIVIRAZO") + "/" +
                           platform::sqlserver::DatabaseFileName(database);
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM " + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

size_t CountOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// The server's connection pools live as long as the process, on the first
// instance they reached: each test needs a process of its own, as CTest
// runs them, and a table of cases reaches no server before the one that
// cannot be reached.
class MigrationTest : public UpgradeTest {
 protected:
  void SetUp() override {
    UpgradeTest::SetUp();
    CreateTrustedInstance();
    config::QoraConfigFile::Instance()->dbServerName = "localhost\\VAVIVIRAZO";
    InstallBackupTool({testing_support::WriteText(BackupResultFile(),
                                                  "{\"errorCode\": 0, \"errorMsg\": \"Done\"}")});
  }
  void TearDown() override {
    config::QoraConfigFile::Instance()->dbServerName = "localhost\\VAVIVIRAZO";
    UpgradeTest::TearDown();
  }

  // The legacy files moved back from the backup folder to their places.
  void PutLegacyFilesBack() {
    const fs::path backup = base::WideToUtf8(backup_dir());
    for (const std::string& file : legacy_files()) {
      fs::rename(backup / fs::path(file).filename(), archive_ / file);
    }
  }

  // The manifest without what a failed migration may leave on purpose: the
  // server's repository id, and the empty parents of the removed backup
  // folder. The quarantine folder that it made and left empty goes.
  Manifest ManifestWithoutServerTraces() const {
    Manifest manifest = TakeManifest();
    for (const char* path : {".data", ".data/backup", ".data/image_repo_uid.txt"}) {
      manifest.erase(path);
    }
    return manifest;
  }

  std::string MigratedList() const {
    return testing_support::ReadFile(CommonAppData() / "PQ/DVD_TRQ/MigratedDBPaths.txt");
  }

};

class MigrationByGeneration : public MigrationTest, public ::testing::WithParamInterface<int> {};

TEST_P(MigrationByGeneration, MovesTheStoreRegistersAndRecords) {
  MakeArchive(GetParam());
  ASSERT_TRUE(RunUpgrade()) << log_.Text();
  EXPECT_EQ(error_code(), 0);

  // The legacy files lie in one UUID folder of ".data/backup", with the
  // conversion's output.
  const fs::path backup = base::WideToUtf8(backup_dir());
  EXPECT_EQ(backup.parent_path(), archive_ / ".data" / "backup");
  EXPECT_EQ(std::distance(fs::directory_iterator(backup.parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(backup.filename().string().size(), 36u);
  for (const std::string& file : legacy_files()) {
    EXPECT_FALSE(fs::exists(archive_ / file)) << file;
    EXPECT_TRUE(fs::exists(backup / fs::path(file).filename())) << file;
  }
  EXPECT_TRUE(fs::exists(backup / "DBFromJournal" / "patient.db"));
  EXPECT_EQ(fs::exists(backup / "JrnFromTabulix"), GetParam() <= 2);

  // Registered, recorded, listed and backed up.
  const int migrated = CountRows("QORA", "patient");
  EXPECT_GT(migrated, 0);
  EXPECT_GT(CountRows("Migration", "history"), 0);
  EXPECT_TRUE(Contains(report_, "Migration End")) << report_;
  EXPECT_TRUE(Contains(report_, "QORA DB backup: Done")) << report_;
  EXPECT_EQ(MigratedList(), archive_.string() + "\r\n");
  EXPECT_EQ(testing_support::ReadFile(temp_.path() / "backup_args.txt"), "--Backup\n");
  EXPECT_TRUE(Contains(output_, "\n" + std::string(50, '-') + "Migration complete!")) << output_;

  // Put back and migrated again: every registered folder is passed over.
  PutLegacyFilesBack();
  ASSERT_TRUE(RunUpgrade()) << log_.Text();
  EXPECT_EQ(CountRows("QORA", "patient"), migrated);
  EXPECT_EQ(CountOf(report_, "Status: Patient ignored (Already exist)"),
            static_cast<size_t>(migrated))
      << report_;
  EXPECT_EQ(MigratedList(), archive_.string() + "\r\n" + archive_.string() + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Generations, MigrationByGeneration, ::testing::Values(1, 2, 3, 4));

// The whole road with the project's stand-ins of the three programs: the
// real table and journal files become "patient.db", every folder with a
// legacy row is registered, and the server's database is backed up.
TEST_P(MigrationByGeneration, RunsWithTheProjectTools) {
  MakeProjectArchive(GetParam());
  UseProjectTools();
  testing_support::SetMachineRegistryStrings(
      "SOFTWARE\\Classes\\Pellam\\Lumaro",
      {{"InstallDir", KESTREL_TOOLS_BIN_DIR "/qora_db_backup"}, {"DbBackupTool", "QoraDbBackup.exe"}});

  ASSERT_TRUE(RunUpgrade()) << log_.Text();
  const fs::path backup = base::WideToUtf8(backup_dir());
  for (const std::string& file : legacy_files()) {
    EXPECT_TRUE(fs::exists(backup / fs::path(file).filename())) << file;
  }
  EXPECT_EQ(fs::exists(backup / "JrnFromTabulix" / "patients.jrn"), GetParam() <= 2);
  EXPECT_GT(CountRows("QORA", "patient"), 0) << report_;
  EXPECT_TRUE(Contains(report_, "Total patients in existing database: 30")) << report_;
  EXPECT_TRUE(Contains(report_, "QORA DB backup: Database QORA backed up to")) << report_;
}

struct PreparationFailure {
  const char* label;
  int code;
  const char* log_line;
};

TEST_F(MigrationTest, PreparationFailuresPutTheStoreBack) {
  const PreparationFailure cases[] = {
      {"no legacy store", 1, "Prepare failed, Invalid image repository!"},
      {"empty server name", 2, "Prepare failed, Invalid Lumaro configuration!"},
      {"no server", 3, "Prepare failed, Failed to connect Lumaro database!"},
      {"no .fpt", 5, "Prepare failed, Failed to backup legacy database!"},
      {"no journal tool", 6, "Prepare failed, Failed to find ZadeziDuru database!"},
      {"no table tool", 6, "Tabulix ingest tool not existed."},
      {"table change cut short", 5, "holds a change that a run of tabulix did not finish"},
      // The project's journal tool after a table tool that failed, and one
      // that read a table whose rows it lost.
      {"table tool left an empty folder", 6, "Prepare failed, Failed to find ZadeziDuru database!"},
      {"table became no patient", 6, "The SQLite database holds no patient, but the legacy table"},
      // A journal tool other than the project's that failed.
      {"journal tool left a damaged database", 7, "the file is damaged: "},
      {"journal tool left an empty database", 6,
       "The SQLite database holds no patient and no folder, but the patient folder"},
  };
  for (const PreparationFailure& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string label = c.label;
    const bool journal = label == "no legacy store" || label == "journal tool left an empty database";
    fs::remove_all(archive_);
    InstallWorkingTools();
    config::QoraConfigFile::Instance()->dbServerName =
        label == "empty server name" ? ""
        : label == "no server"       ? "localhost\\NOSUCHINSTANCE"
                                     : "localhost\\VAVIVIRAZO";
    // Lower-case table names are found, moved and put back as they are.
    MakeArchive(journal ? 3 : 1, {"patients.cdx", "Patients.dbf", "PATIENTS.FPT"});
    if (label == "no legacy store") fs::remove_all(archive_ / ".trq_data");
    if (label == "no .fpt") fs::remove(archive_ / "PATIENTS.FPT");
    if (label == "no journal tool") RemoveTool(Tool::kJournal);
    if (label == "no table tool") RemoveTool(Tool::kTabulix);
    if (label == "table change cut short") testing_support::WriteFile(archive_ / "TABULIX.JOURNAL", "kind=write\n");
    if (label == "journal tool left a damaged database") InstallJournalToolLeaving(BadDb::kDamaged);
    if (label == "journal tool left an empty database") InstallJournalToolLeaving(BadDb::kEmpty);
    if (label.rfind("table ", 0) == 0 && label != "table change cut short") {
      fs::remove_all(archive_);
      MakeProjectArchive(1);
      UseProjectTools();
      testing_support::ToolSteps steps = {testing_support::MakeDir(testing_support::kToolOutput)};
      if (label == "table became no patient") {
        // A journal of no records, copied in by the stand-in.
        const fs::path empty = temp_.path() / "empty.jrn";
        testing_support::WriteFile(empty, "KESTREL-JOURNAL 1\nEND 0\n");
        steps.push_back(testing_support::CopyOver(
            empty.string(), std::string(testing_support::kToolOutput) + "/patients.jrn"));
      }
      InstallTool(Tool::kTabulix, steps);
    }
    const Manifest before = TakeManifest();

    EXPECT_FALSE(RunUpgrade());
    EXPECT_EQ(error_code(), c.code);
    EXPECT_TRUE(Contains(log_.Text(), c.log_line)) << log_.Text();
    EXPECT_TRUE(Contains(report_, "Migration Terminated")) << report_;
    // The report's path on a line of its own, and the closing banner on
    // the next: no blank line between them.
    EXPECT_TRUE(std::regex_search(output_, std::regex("\nReport file: [^\n]+\n-{50}Migration complete!")))
        << output_;
    if (c.code <= 2) {
      EXPECT_EQ(TakeManifest(), before);  // nothing made in the archive
    } else {
      EXPECT_EQ(ManifestWithoutServerTraces(), before);
    }
    if (c.code >= 5) {
      EXPECT_EQ(CountRows("QORA", "patient"), 0);
    }
    EXPECT_EQ(MigratedList(), "");
  }
}

// A file that cannot go back keeps the backup folder, fails the run and is
// named in the log and in the report.
TEST_F(MigrationTest, RestoreThatFailsFailsTheRunAndNamesTheBackup) {
  MakeArchive(3);
  // The journal tool makes nothing, and a new file takes the place of a
  // moved journal file meanwhile.
  InstallTool(Tool::kJournal, {testing_support::WriteText((archive_ / ".trq_data/jrndir/b.jrn").string(), "new")});

  EXPECT_FALSE(RunUpgrade());
  EXPECT_EQ(error_code(), 6);
  const std::string line = "Legacy database files remain in " + base::WideToUtf8(backup_dir()) + ".";
  EXPECT_TRUE(log_.HasLine("ERROR", line)) << log_.Text();
  EXPECT_TRUE(Contains(report_, line)) << report_;
  EXPECT_TRUE(Contains(report_, "Migration Terminated"));
  EXPECT_TRUE(fs::exists(base::WideToUtf8(backup_dir())));
}

// The migrator's run fails only before any folder: the store goes back, so
// the archive can be migrated again.
TEST_F(MigrationTest, FailedRunPutsTheStoreBack) {
  MakeArchive(4);
  const Manifest before = TakeManifest();
  kes::UpgradeManager manager(archive_root_, 0);
  kes::UpgradeManagerTestPeer peer(manager);
  peer.reporter() = std::make_shared<kes::UpgradeReporter>(0);
  testing::internal::CaptureStdout();
  const bool result = peer.RunGuarded([&] {
    if (!peer.Prepare()) return true;
    // No handlers: the run is not ready.
    peer.migrator() = std::make_shared<kes::Migrator>(archive_root_, L"", kes::Journal);
    return peer.DoUpgrade();
  });
  testing::internal::GetCapturedStdout();
  report_ = ReadReport(peer.reporter()->report_path());

  EXPECT_FALSE(result);
  EXPECT_EQ(manager.error_code(), 8);
  EXPECT_EQ(ManifestWithoutServerTraces(), before);
  EXPECT_FALSE(fs::exists(base::WideToUtf8(manager.backup_dir())));
  EXPECT_TRUE(Contains(report_, "Unknown error!"));
}

// An exception before the migration's run puts the store back; one after it
// leaves the store in the backup folder. Both finish the report and reach
// the caller.
TEST_F(MigrationTest, ExceptionsFinishTheRunAndRestoreOnlyBeforeTheRun) {
  MakeArchive(1);
  const Manifest before = TakeManifest();
  const fs::path cwd = fs::current_path();
  const fs::path doomed = temp_.path() / "doomed";
  fs::create_directories(doomed);
  fs::current_path(doomed);
  InstallTool(Tool::kTabulix, {testing_support::RemoveEmptyDir(doomed.string()),
                               testing_support::MakeDir(testing_support::kToolOutput)});
  EXPECT_THROW(RunUpgrade(), std::exception);
  fs::current_path(cwd);
  EXPECT_EQ(error_code(), 12);
  EXPECT_EQ(ManifestWithoutServerTraces(), before);
  EXPECT_TRUE(Contains(report_, "Migration Terminated")) << report_;
  EXPECT_TRUE(Contains(report_, "Unknown error!"));

  InstallWorkingTools();
  kes::UpgradeManager manager(archive_root_, 0);
  kes::UpgradeManagerTestPeer peer(manager);
  peer.reporter() = std::make_shared<kes::UpgradeReporter>(0);
  testing::internal::CaptureStdout();
  EXPECT_THROW(peer.RunGuarded([&]() -> bool {
    EXPECT_TRUE(peer.UpgradeSteps());
    throw std::runtime_error("after the run");
  }),
               std::runtime_error);
  testing::internal::GetCapturedStdout();
  report_ = ReadReport(peer.reporter()->report_path());
  EXPECT_EQ(manager.error_code(), 12);
  EXPECT_TRUE(Contains(report_, "Migration Terminated")) << report_;
  for (const std::string& file : legacy_files()) {
    EXPECT_FALSE(fs::exists(archive_ / file)) << file;
    EXPECT_TRUE(fs::exists(fs::path(base::WideToUtf8(manager.backup_dir())) / file)) << file;
  }
}

// A legacy file that cannot come back from an earlier check's working
// folder stops the migration before anything is moved.
TEST_F(MigrationTest, UnrecoverableSanityCheckFolderStopsTheMigration) {
  MakeArchive(3);
  const fs::path left = archive_ / ".sanity_check/backup/5f0c1c5e-8d6a-4a55-9d7e-1f0a2b3c4d5e";
  fs::create_directories(left);
  const fs::path moved = left / "b.jrn";
  fs::rename(archive_ / ".trq_data/jrndir/b.jrn", moved);
  if (!SetImmutable(moved.string(), true)) GTEST_SKIP() << "no immutable files here";
  const Manifest before = TakeManifest();

  EXPECT_FALSE(RunUpgrade());
  SetImmutable(moved.string(), false);
  EXPECT_EQ(error_code(), 5);
  EXPECT_TRUE(Contains(log_.Text(), "Prepare failed, Failed to backup legacy database!"));
  EXPECT_TRUE(Contains(report_, "Migration Terminated")) << report_;
  EXPECT_EQ(TakeManifest(), before);
  EXPECT_EQ(CountRows("QORA", "patient"), 0);
}

// The backup folder carries the mark, listing where each legacy file came
// from, while the store is out of the archive, and loses it once the run has
// ended well.
TEST_F(MigrationTest, BackupFolderIsMarkedWhileTheRunLasts) {
  MakeArchive(3);
  const std::string input = testing_support::kToolInput;
  const std::string output = testing_support::kToolOutput;
  // The mark names the file's place with the system's separator, which
  // JSON text escapes when it is a backslash.
  std::string source = fs::path(".trq_data/jrndir/A.JRN").make_preferred().string();
  for (size_t at = source.find('\\'); at != std::string::npos; at = source.find('\\', at + 2)) {
    source.insert(at, 1, '\\');
  }
  InstallTool(Tool::kJournal,
              {testing_support::RequireText(input + "/migration_in_progress.json", source),
               testing_support::MakeDir(output),
               testing_support::CopyOver(prepared_db_.string(), output + "/patient.db")});
  ASSERT_TRUE(RunUpgrade()) << log_.Text();
  const fs::path backup = base::WideToUtf8(backup_dir());
  EXPECT_TRUE(fs::exists(backup / "A.JRN"));
  EXPECT_FALSE(fs::exists(backup / "migration_in_progress.json"));
  EXPECT_GT(CountRows("QORA", "patient"), 0);
}

// What a migration killed during its backup left is put back first; the
// store is then backed up whole into a new folder and converted.
TEST_F(MigrationTest, CompletesAMigrationStoppedDuringItsBackup) {
  MakeArchive(3);
  const fs::path left = archive_ / ".data/backup/5f0c1c5e-8d6a-4a55-9d7e-1f0a2b3c4d5e";
  fs::create_directories(left);
  testing_support::WriteFile(left / "migration_in_progress.json",
                             R"({"files": [{"source": ".trq_data/jrndir/A.JRN", "backup": "A.JRN"},)"
                             R"( {"source": ".trq_data/jrndir/b.jrn", "backup": "b.jrn"}]})");
  fs::rename(archive_ / ".trq_data/jrndir/A.JRN", left / "A.JRN");

  ASSERT_TRUE(RunUpgrade()) << log_.Text();
  EXPECT_FALSE(fs::exists(left));
  // Named with the system's separator, as the program joins paths.
  EXPECT_TRUE(log_.HasLine("INFO", "Moved " + (left / "A.JRN").make_preferred().string() + " back to " +
                                       (archive_ / ".trq_data/jrndir/A.JRN").make_preferred().string()))
      << log_.Text();
  const fs::path backup = base::WideToUtf8(backup_dir());
  EXPECT_TRUE(fs::exists(backup / "A.JRN"));
  EXPECT_TRUE(fs::exists(backup / "b.jrn"));
  EXPECT_GT(CountRows("QORA", "patient"), 0);
}

// A mark that cannot be read stops the migration before anything moves.
TEST_F(MigrationTest, UnreadableMarkStopsTheMigration) {
  MakeArchive(3);
  const fs::path left = archive_ / ".data/backup/5f0c1c5e-8d6a-4a55-9d7e-1f0a2b3c4d5e";
  testing_support::WriteFile(left / "migration_in_progress.json", "{\"files\": [");
  const Manifest before = TakeManifest();

  EXPECT_FALSE(RunUpgrade());
  EXPECT_EQ(error_code(), 5);
  EXPECT_TRUE(log_.HasLine("ERROR", "Cannot read the mark of the backup folder " +
                                        fs::path(left).make_preferred().string()));
  EXPECT_TRUE(Contains(log_.Text(), "Prepare failed, Failed to backup legacy database!"));
  EXPECT_EQ(TakeManifest(), before);
  EXPECT_EQ(CountRows("QORA", "patient"), 0);
}

}  // namespace
}  // namespace upgrade_testing
