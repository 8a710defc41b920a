// Migrations killed at a spread of points and then run again to completion,
// on a generated archive of generation 3 and one of generation 1, against
// the SQL Server stand-in. The program runs as a child process: its test
// build, kestrel_killable, kills itself the n-th time it reaches a named
// point, so every kill lands at the same moment of the run each time; or
// the server's disk fills up there, and the run goes on to an unfinished
// end. After the completing run the archive and the databases
// must be as a migration that was never interrupted leaves them.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <json/value.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "base/code_page.h"
#include "base/json_util.h"
#include "kestrel/support/file_tree.h"
#include "kestrel/support/legacy_patient_db.h"
#include "kestrel/support/program_folders.h"
#include "kestrel/support/sample_archives.h"
#include "kestrel/support/server_test.h"
#include "support/child_end.h"
#include "support/child_process.h"
#include "support/hold_pipe.h"
#include "support/small_file_system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::ReadTree;
using testing_support::WriteFile;

constexpr int kJournalFolders = 24;
constexpr int kTableFolders = 18;
const char kMarkerName[] = "migration_in_progress.json";
const char kMigratedList[] = "DVD_TRQ/MigratedDBPaths.txt";
const char kUnfinishedText[] =
    "The migration could not record every patient folder; run the migration again to complete "
    "it.";

// What happens to the server and the marks between the runs.
enum class Meanwhile {
  kNothing,
  // Another archive's patients are on the server before the first run;
  // after it, the server is restored from a backup older than all of them,
  // as a restore does it: every row goes and every identity is reseeded.
  kServerRestored,
  // After the first run, its mark is an earlier version's (no highest
  // patient id, no process), and that run lies a day back: its patients
  // were created then.
  kEarlierVersionsMark,
};

struct KillCase {
  KillCase(int generation, std::vector<std::string> kills,
           Meanwhile meanwhile = Meanwhile::kNothing, std::string server_lost_at = "")
      : generation(generation),
        kills(std::move(kills)),
        meanwhile(meanwhile),
        server_lost_at(std::move(server_lost_at)) {}

  int generation;
  // "<point>:<n>" of each interrupted run, in order; a last run completes.
  std::vector<std::string> kills;
  Meanwhile meanwhile;
  // "<point>:<n>": after the killed runs, one more run loses the server
  // there and ends its walk unfinished, before the last run.
  std::string server_lost_at;
};

void PrintTo(const KillCase& c, std::ostream* os) {
  *os << "generation " << c.generation;
  for (const std::string& kill : c.kills) *os << ", killed at " << kill;
  if (c.meanwhile == Meanwhile::kServerRestored) *os << ", server restored after the first run";
  if (c.meanwhile == Meanwhile::kEarlierVersionsMark) *os << ", an earlier version's mark";
  if (!c.server_lost_at.empty()) *os << ", server lost at " << c.server_lost_at;
}

std::string CaseName(const testing::TestParamInfo<KillCase>& info) {
  std::string name = "gen" + std::to_string(info.param.generation);
  for (const std::string& kill : info.param.kills) name += "_" + kill;
  if (info.param.meanwhile == Meanwhile::kServerRestored) name += "_restored";
  if (info.param.meanwhile == Meanwhile::kEarlierVersionsMark) name += "_earlier_mark";
  if (!info.param.server_lost_at.empty()) name += "_lost_at_" + info.param.server_lost_at;
  for (char& c : name) c = c == ':' ? '_' : c;
  return name;
}

std::vector<fs::path> Children(const fs::path& folder) {
  std::vector<fs::path> children;
  if (!fs::is_directory(folder)) return children;
  for (fs::directory_iterator it(folder), end; it != end; ++it) children.push_back(it->path());
  return children;
}

// A path in the archive as the server stores it: under "%ImageRepo%", with
// the system's separators, as the program joins the path's parts.
std::string Stored(const std::string& relative) {
  return (fs::path("%ImageRepo%") / relative).make_preferred().string();
}

// The number at the end of the report line with `label`, -1 when none.
int ReportCount(const std::string& report, const std::string& label) {
  std::smatch match;
  if (!std::regex_search(report, match, std::regex(label + ": ([0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

// A generated archive of a generation and the stand-in server, and the
// checks of a migration that the next run completed.
class MigrationRunTest : public testing_support::ServerTest {
 protected:
  // `scale` times the usual number of patient folders.
  void SetUpArchive(int generation, int scale = 1) {
    generation_ = generation;
    archive_ = temp_.path() / "Archive";
    folders_.reset(new testing_support::ProgramFolders(root_.path()));
    folders_->WriteConfig(archive_);
    if (generation == 3) {
      // Two journal files, so that a kill can fall between their moves.
      sample_ = testing_support::MakeJournalArchive(archive_, kJournalFolders * scale, 2);
      legacy_files_ = {".trq_data/jrndir/patients0.jrn", ".trq_data/jrndir/patients1.jrn"};
    } else {
      sample_ = testing_support::MakeTableArchive(archive_, kTableFolders * scale);
      legacy_files_ = {"PATIENTS.cdx", "PATIENTS.DBF", "PATIENTS.fpt"};
    }
    for (const std::string& file : legacy_files_) ASSERT_TRUE(fs::exists(archive_ / file)) << file;
    original_ = ReadTree(archive_);
  }

  testing_support::ChildResult RunKestrel(const std::string& kill_at,
                                         const std::string& disk_full_at = "",
                                         const std::string& server_lost_at = "") {
    testing_support::ScopedEnv kill("KESTREL_KILL_AT", kill_at);
    testing_support::ScopedEnv disk_full("KESTREL_DISK_FULL_AT", disk_full_at);
    testing_support::ScopedEnv lost("KESTREL_SERVER_LOST_AT", server_lost_at);
    testing_support::ChildRun run;
    run.arguments = {KESTREL_KILLABLE_BINARY, "-f", archive_.string()};
    return testing_support::RunChild(run);
  }

  // A run held at `point` while `change` alters what it is about to read.
  testing_support::ChildResult RunKestrelChangedAt(const std::string& point,
                                                  const std::function<void()>& change) {
    testing_support::HoldPipe pipe(temp_.path());
    testing_support::ChildRun run;
    run.arguments = {KESTREL_KILLABLE_BINARY, "-f", archive_.string()};
    run.environment = {"KESTREL_HOLD_AT=" + point, "KESTREL_HOLD_FIFO=" + pipe.name()};
    testing_support::ChildResult result;
    std::atomic<bool> ended{false};
    std::thread child([&] {
      result = testing_support::RunChild(run);
      ended = true;
      pipe.Unblock();
    });
    pipe.WaitForReader();
    const bool held = !ended;
    if (held) change();
    pipe.Close();
    child.join();
    EXPECT_TRUE(held) << point << " was not reached:\n" << result.out << result.err;
    return result;
  }

  fs::path BackupRoot() const { return archive_ / ".data" / "backup"; }

  std::vector<fs::path> MarkedBackupDirs() const {
    std::vector<fs::path> marked;
    for (const fs::path& dir : Children(BackupRoot())) {
      if (fs::exists(dir / kMarkerName)) marked.push_back(dir);
    }
    return marked;
  }

  // What a kill leaves: the backup folder of the run still marked (and
  // those of the runs it was completing, until its walk is done), and for a
  // kill during the backup, the files moved so far in it and the others
  // still in the archive.
  void ExpectInterrupted(const std::string& kill, size_t runs = 1) {
    const std::vector<fs::path> marked = MarkedBackupDirs();
    ASSERT_GE(marked.size(), 1u) << "after " << kill;
    ASSERT_LE(marked.size(), runs) << "after " << kill;
    int moved = 0;
    for (const std::string& file : legacy_files_) {
      int copies = 0;
      for (const fs::path& dir : marked) copies += fs::exists(dir / fs::path(file).filename());
      const bool in_backup = copies > 0;
      EXPECT_LE(copies, 1) << file << " after " << kill;
      EXPECT_NE(in_backup, fs::exists(archive_ / file)) << file << " after " << kill;
      moved += in_backup ? 1 : 0;
    }
    if (kill == "backup_marked:1") {
      EXPECT_EQ(moved, 0);
    } else if (kill.rfind("backup_moved:", 0) == 0) {
      EXPECT_EQ(std::to_string(moved), kill.substr(13));
    }
  }

  std::wstring W(const std::string& text) const { return base::Utf8ToWide(text); }

  int Count(const std::string& database, const std::string& sql, const std::string& path) {
    const std::wstring value = W(path);
    int count = -1;
    *Connect(database) << sql, soci::use(value, "path"), soci::into(count);
    return count;
  }

  // The legacy patient id of the live patient registered with the folder,
  // and that there is exactly one such patient and folder row.
  void ExpectRegisteredOnce(const std::string& folder) {
    const std::string stored = Stored(folder);
    EXPECT_EQ(Count("QORA", "SELECT COUNT(*) FROM patient_dir WHERE path=:path", stored), 1)
        << folder;
    EXPECT_EQ(Count("QORA",
                    "SELECT COUNT(*) FROM patient AS P INNER JOIN patient_dir AS D ON "
                    "D.patient_id=P.id WHERE D.path=:path AND D.active=1 AND P.deleted=0",
                    stored),
              1)
        << folder;
    const std::wstring value = W(stored);
    std::wstring id;
    *Connect("QORA") << "SELECT P.dicom_patient_id FROM patient AS P INNER JOIN patient_dir AS D "
                        "ON D.patient_id=P.id WHERE D.path=:path",
        soci::use(value, "path"), soci::into(id);
    EXPECT_EQ(base::WideToUtf8(id), fs::path(folder).filename().string());
    // Its photo, if it has one, where the migration put it.
    std::wstring photo;
    *Connect("QORA") << "SELECT P.photo FROM patient AS P INNER JOIN patient_dir AS D "
                        "ON D.patient_id=P.id WHERE D.path=:path",
        soci::use(value, "path"), soci::into(photo);
    if (sample_.photos.count(folder) == 0) {
      EXPECT_EQ(base::WideToUtf8(photo), "") << folder;
    } else {
      EXPECT_EQ(base::WideToUtf8(photo), Stored(folder + "/.data/PQPAT.JPG")) << folder;
      EXPECT_TRUE(fs::is_regular_file(archive_ / folder / ".data/PQPAT.JPG")) << folder;
    }
  }

  // Found byte for byte in its own place, where a migration moves it (the
  // folder's ".data", the quarantine folder), or in the backup folder.
  bool FoundSomewhere(const std::string& relative, const std::string& bytes,
                      const fs::path& backup) const {
    std::vector<fs::path> places = {archive_ / relative, backup / fs::path(relative).filename()};
    const fs::path path(relative);
    auto element = path.begin();
    if (std::distance(path.begin(), path.end()) >= 3) {
      const fs::path bucket = *element++;
      const fs::path name = *element++;
      fs::path rest;
      for (; element != path.end(); ++element) rest /= *element;
      for (const fs::path& folder : {archive_ / bucket / name, archive_ / "Quarantine" / name}) {
        places.push_back(folder / rest);
        places.push_back(folder / ".data" / rest.filename());
      }
    }
    for (const fs::path& place : places) {
      if (fs::is_regular_file(place) && ReadFile(place) == bytes) return true;
    }
    return false;
  }

  std::string ReadOnlyReport() const {
    const std::vector<fs::path> reports = Children(folders_->ReportDir());
    std::string text;
    int count = 0;
    for (const fs::path& report : reports) {
      if (report.filename().string().rfind("migration_report-", 0) != 0) continue;
      text = ReadFile(report);
      ++count;
    }
    EXPECT_EQ(count, 1);
    return text;
  }

  void RemoveReports() {
    for (const fs::path& report : Children(folders_->ReportDir())) {
      if (fs::is_regular_file(report)) fs::remove(report);
    }
  }

  // The next run, which must complete the migration that the runs before
  // it left unfinished.
  void ExpectNextRunCompletes() {
    const int registered_before = QueryInt("QORA", "SELECT COUNT(*) FROM patient_dir");
    const int quarantined_before = static_cast<int>(Children(archive_ / "Quarantine").size());
    RemoveReports();
    const testing_support::ChildResult completed = RunKestrel("");
    ASSERT_TRUE(completed.exited) << completed.err;
    ASSERT_EQ(completed.exit_code, 0) << completed.out << completed.err;
    ExpectCompleted(registered_before, quarantined_before);
  }

  void ExpectCompleted(int registered_before, int quarantined_before);

  testing_support::TempDir temp_;
  std::unique_ptr<testing_support::ProgramFolders> folders_;
  int generation_ = 0;
  fs::path archive_;
  testing_support::SampleArchive sample_;
  std::vector<std::string> legacy_files_;
  std::map<std::string, std::string> original_;
};

class InterruptedMigrationTest : public MigrationRunTest,
                                 public testing::WithParamInterface<KillCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    SetUpArchive(GetParam().generation);
  }

  // Patients of another archive, registered before this one's runs.
  void AddOtherArchivesPatients(int count) {
    auto qora = Connect("QORA");
    for (int i = 0; i < count; ++i) {
      *qora << "INSERT INTO patient (dicom_patient_id, dpms, ssn, last_name, first_name, "
               "middle_name, prefix_name, suffix_name, first_name_ideogram, last_name_ideogram, "
               "sex, address, town, postal_code, cell_phone, home_phone, work_phone, comments, "
               "email, photo, create_time, update_time) VALUES ('OTHER" +
                   std::to_string(i) +
                   "', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', "
                   "'', '2020-01-01 00:00:00', '2020-01-01 00:00:00')";
    }
  }

  // The server as a backup taken before any patient was registered brings
  // it back: every row of both databases goes, and every identity column
  // starts again at 1.
  void RestoreServerFromEmptyBackup() {
    for (const char* database : {"QORA", "Migration"}) {
      soci::session db(soci::sqlite3, DatabaseFile(database));
      std::vector<std::string> tables(16);
      db << "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'",
          soci::into(tables);
      for (const std::string& table : tables) db << "DELETE FROM " + table;
      db << "DELETE FROM sqlite_sequence";
    }
    EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient"), 0);
  }

  // The mark of the one killed run as an earlier version wrote it: its
  // files and its start, which lies two days back, while the patients it
  // registered were created one day back. A completing run then tells them
  // by that start alone.
  void MakeEarlierVersionsMarkOfADayBack() {
    const std::vector<fs::path> marked = MarkedBackupDirs();
    ASSERT_EQ(marked.size(), 1u);
    const fs::path mark = marked[0] / kMarkerName;
    Json::Value written;
    ASSERT_TRUE(base::ParseJson(ReadFile(mark), written, nullptr));
    Json::Value earlier(Json::objectValue);
    earlier["files"] = written["files"];
    earlier["started"] = Json::Int64(written["started"].asInt64() - 2 * 24 * 3600);
    std::string text;
    base::JsonToString(earlier, text);
    WriteFile(mark, text);
    soci::session qora(soci::sqlite3, DatabaseFile("QORA"));
    qora << "UPDATE patient SET create_time=strftime('%Y-%m-%d %H:%M:%f', create_time, '-1 day')";
  }
};

void MigrationRunTest::ExpectCompleted(int registered_before, int quarantined_before) {
  // One backup folder, no longer marked, holding the legacy store.
  const std::vector<fs::path> backups = Children(BackupRoot());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_FALSE(fs::exists(backups[0] / kMarkerName));
  for (const std::string& file : legacy_files_) {
    EXPECT_FALSE(fs::exists(archive_ / file)) << file;
    EXPECT_TRUE(fs::exists(backups[0] / fs::path(file).filename())) << file;
  }

  int created = 0;
  int empty = 0;
  std::set<std::string> quarantined;
  for (const auto& entry : sample_.outcomes) {
    const std::string& folder = entry.first;
    const std::string name = fs::path(folder).filename().string();
    if (entry.second == 0 || entry.second == 2) {
      EXPECT_TRUE(fs::is_directory(archive_ / folder)) << folder;
      if (entry.second == 0) {
        ExpectRegisteredOnce(folder);
        // Its one status-0 history row, also when the run that registered
        // it was stopped before writing the row, whatever creation time its
        // patient keeps.
        EXPECT_EQ(Count("Migration",
                        "SELECT COUNT(*) FROM history WHERE patient_dir=:path AND status=0",
                        Stored(folder)),
                  1)
            << folder;
        ++created;
      } else {
        EXPECT_EQ(Count("QORA", "SELECT COUNT(*) FROM patient_dir WHERE path=:path",
                        Stored(folder)),
                  0);
        ++empty;
      }
      continue;
    }
    // Quarantined for the reason its content gives, with its one row.
    quarantined.insert(name);
    EXPECT_FALSE(fs::exists(archive_ / folder)) << folder;
    EXPECT_TRUE(fs::is_directory(archive_ / "Quarantine" / name)) << folder;
    const std::string stored = Stored("Quarantine/" + name);
    EXPECT_EQ(Count("Migration", "SELECT COUNT(*) FROM history WHERE patient_dir=:path", stored), 1)
        << folder;
    EXPECT_EQ(Count("Migration",
                    "SELECT COUNT(*) FROM history WHERE patient_dir=:path AND status=" +
                        std::to_string(entry.second),
                    stored),
              1)
        << folder;
  }
  std::set<std::string> in_quarantine;
  for (const fs::path& folder : Children(archive_ / "Quarantine")) {
    in_quarantine.insert(folder.filename().string());
  }
  EXPECT_EQ(in_quarantine, quarantined);
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient"), created);
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient_dir"), created);
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM (SELECT dicom_patient_id FROM patient WHERE "
                             "deleted=0 GROUP BY dicom_patient_id HAVING COUNT(*) > 1) AS doubled"),
            0);

  for (const auto& file : original_) {
    EXPECT_TRUE(FoundSomewhere(file.first, file.second, backups[0])) << file.first;
  }

  // The completing run's report: its counts add up with what the earlier
  // runs did.
  const std::string report = ReadOnlyReport();
  const int discovered = ReportCount(report, "Total patient folders discovered");
  const int identified = ReportCount(report, "Total patient folders identified for migration");
  const int migrated = ReportCount(report, "Successfully migrated");
  const int in_quarantine_now = ReportCount(report, "In quarantine");
  const int ignored = ReportCount(report, R"(Ignored \(Already existed\))");
  EXPECT_EQ(ReportCount(report, "Total patients in existing database"), sample_.live_patients);
  EXPECT_EQ(identified, migrated + in_quarantine_now + ignored);
  EXPECT_EQ(discovered, identified + empty + 1);  // "Scans" is no patient folder
  EXPECT_EQ(ignored, registered_before);
  EXPECT_EQ(migrated + ignored, created);
  EXPECT_EQ(in_quarantine_now + quarantined_before, static_cast<int>(quarantined.size()));
}

TEST_P(InterruptedMigrationTest, NextRunCompletesTheMigration) {
  const KillCase& c = GetParam();
  if (c.meanwhile == Meanwhile::kServerRestored) AddOtherArchivesPatients(30);
  size_t runs = 0;
  for (const std::string& kill : c.kills) {
    const testing_support::ChildResult killed = RunKestrel(kill);
    ASSERT_TRUE(testing_support::WasKilled(killed))
        << kill << " was not reached:\n" << killed.out << killed.err;
    ASSERT_NO_FATAL_FAILURE(ExpectInterrupted(kill, ++runs));
    if (runs > 1) continue;
    if (c.meanwhile == Meanwhile::kServerRestored) RestoreServerFromEmptyBackup();
    if (c.meanwhile == Meanwhile::kEarlierVersionsMark) {
      ASSERT_NO_FATAL_FAILURE(MakeEarlierVersionsMarkOfADayBack());
    }
  }
  if (!c.server_lost_at.empty()) {
    RemoveReports();
    const testing_support::ChildResult lost = RunKestrel("", "", c.server_lost_at);
    ASSERT_TRUE(lost.exited) << lost.err;
    EXPECT_EQ(lost.exit_code, testing_support::MinusOneExitCode()) << lost.out << lost.err;
    EXPECT_NE(ReadOnlyReport().find(kUnfinishedText), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(ExpectInterrupted("after the lost server", ++runs));
  }
  ExpectNextRunCompletes();
}

INSTANTIATE_TEST_SUITE_P(
    Generation3, InterruptedMigrationTest,
    testing::Values(KillCase{3, {"backup_marked:1"}}, KillCase{3, {"backup_moved:1"}},
                    KillCase{3, {"conversion:1"}}, KillCase{3, {"folder_handled:6"}},
                    KillCase{3, {"photo_moved:2"}}, KillCase{3, {"patient_inserted:4"}},
                    KillCase{3, {"quarantine_row:1"}}, KillCase{3, {"quarantine_moved:2"}},
                    KillCase{3, {"migration_run:1"}},
                    KillCase{3, {"conversion:1", "recovery_moved:1"}},
                    KillCase{3, {"patient_inserted:4", "folder_handled:2"}},
                    KillCase{3, {"patient_inserted:2", "patient_inserted:3"}},
                    KillCase{3, {"conversion:1", "patient_inserted:4"}, Meanwhile::kServerRestored}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Generation1, InterruptedMigrationTest,
    testing::Values(KillCase{1, {"backup_moved:1"}}, KillCase{1, {"backup_moved:2"}},
                    KillCase{1, {"conversion:1"}}, KillCase{1, {"conversion:2"}},
                    KillCase{1, {"folder_handled:5"}}, KillCase{1, {"photo_moved:1"}},
                    KillCase{1, {"patient_inserted:3"}}, KillCase{1, {"quarantine_row:2"}},
                    KillCase{1, {"quarantine_moved:1"}}, KillCase{1, {"migration_run:1"}},
                    KillCase{1, {"folder_handled:3", "recovery_moved:2"}},
                    KillCase{1, {"patient_inserted:3", "folder_handled:1"}},
                    KillCase{1, {"patient_inserted:3"}, Meanwhile::kEarlierVersionsMark,
                             "folder_handled:1"}),
    CaseName);

// The causes of a status 9, each with the run's exit code and where the
// folder ends. A legacy row that cannot be read for its content (a NULL
// guid; in generation 1 the row that fails the folder's validation) is the
// patient's data: the folder goes into "Quarantine" with its status-9 row
// and the run succeeds. A legacy database that can no longer be read and a
// lost server are the machine's: the folders they fail stay where they are
// without a history row (a failed insert keeps its own), the run ends
// unfinished, and the next run completes the migration. So does a legacy
// database damaged under the run: it was whole when the run opened it.
enum class Damage { kNone, kCutInHalf, kRandomBytes };

struct NineCase {
  std::string name;
  int generation;
  std::string null_guid_at;    // the run is held there while one row loses its guid
  std::string unreadable_at;   // the legacy database's disk goes away there
  std::string server_lost_at;  // the connection to "QORA" is lost there
  std::string damaged_at = "";  // the run is held there while its "patient.db" is damaged
  Damage damage = Damage::kNone;
};

void PrintTo(const NineCase& c, std::ostream* os) { *os << c.name; }

class StatusNineTest : public MigrationRunTest, public testing::WithParamInterface<NineCase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    SetUpArchive(GetParam().generation);
  }

  // In the first folder that would be created from its one legacy row, that
  // row loses its guid; the folder's name, or empty.
  std::string DropGuid() {
    const std::vector<fs::path> marked = MarkedBackupDirs();
    if (marked.size() != 1u) return "";
    soci::session db(soci::sqlite3, (marked[0] / "DBFromJournal" / "patient.db").string());
    for (const auto& entry : sample_.outcomes) {
      if (entry.second != 0) continue;
      std::string path = "%AR%\\" + entry.first;
      for (char& c : path) c = c == '/' ? '\\' : c;
      int rows = 0;
      db << "SELECT COUNT(*) FROM ptdir WHERE path=:path", soci::use(path, "path"), soci::into(rows);
      if (rows != 1) continue;
      db << "UPDATE patient SET guid=NULL WHERE pt_key IN (SELECT pt_key FROM ptdir WHERE "
            "path=:path)",
          soci::use(path, "path");
      return entry.first;
    }
    return "";
  }

  // The "patient.db" that the held run has open, damaged as the case says;
  // what "Quarantine" holds meanwhile goes into `quarantined`.
  void DamageLegacyDb(std::set<std::string>& quarantined) {
    for (const fs::path& folder : Children(archive_ / "Quarantine")) {
      quarantined.insert(folder.filename().string());
    }
    const std::vector<fs::path> marked = MarkedBackupDirs();
    ASSERT_EQ(marked.size(), 1u);
    const fs::path db = marked[0] / "DBFromJournal" / "patient.db";
    if (GetParam().damage == Damage::kCutInHalf) {
      testing_support::CutInHalf(db.string());
      return;
    }
    std::mt19937 random(1);
    std::string bytes(static_cast<size_t>(fs::file_size(db)), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    WriteFile(db, bytes);
  }
};

TEST_P(StatusNineTest, ExitCodeAndPlaceOfTheFolder) {
  const NineCase& c = GetParam();
  testing_support::ChildResult first;
  if (!c.damaged_at.empty()) {
    std::set<std::string> quarantined;
    first = RunKestrelChangedAt(c.damaged_at, [&] { DamageLegacyDb(quarantined); });
    ASSERT_TRUE(first.exited) << first.err;
    // No folder handled after the damage went into "Quarantine" but for
    // what it holds itself.
    std::set<std::string> for_content;
    for (const auto& entry : sample_.outcomes) {
      if (entry.second != 0 && entry.second != 2) {
        for_content.insert(fs::path(entry.first).filename().string());
      }
    }
    for (const fs::path& folder : Children(archive_ / "Quarantine")) {
      const std::string name = folder.filename().string();
      EXPECT_TRUE(quarantined.count(name) != 0 || for_content.count(name) != 0) << name;
    }
    EXPECT_EQ(QueryInt("Migration", "SELECT COUNT(*) FROM history WHERE status=9"), 0);
    // Pages that the run read before may still be served from its cache,
    // so only a cut file is sure to be met.
    if (c.damage == Damage::kCutInHalf || first.exit_code != 0) {
      EXPECT_EQ(first.exit_code, testing_support::MinusOneExitCode()) << first.out << first.err;
      EXPECT_NE(ReadOnlyReport().find(kUnfinishedText), std::string::npos);
      ASSERT_NO_FATAL_FAILURE(ExpectNextRunCompletes());
    } else {
      ExpectCompleted(0, 0);
    }
    return;
  }
  if (!c.null_guid_at.empty()) {
    std::string folder;
    first = RunKestrelChangedAt(c.null_guid_at, [&] { folder = DropGuid(); });
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
    sample_.outcomes[folder] = 9;
    ExpectCompleted(0, 0);
    return;
  }

  {
    testing_support::ScopedEnv unreadable("KESTREL_LEGACY_UNREADABLE_AT", c.unreadable_at);
    first = RunKestrel("", "", c.server_lost_at);
  }
  ASSERT_TRUE(first.exited) << first.err;
  EXPECT_EQ(first.exit_code, testing_support::MinusOneExitCode()) << first.out << first.err;
  EXPECT_NE(ReadOnlyReport().find(kUnfinishedText), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ExpectInterrupted("after the failure"));
  // The folders that the failure met are in place, neither registered nor
  // quarantined, without a history row but that of a failed insert.
  int left = 0;
  for (const auto& entry : sample_.outcomes) {
    if (entry.second == 2 || !fs::exists(archive_ / entry.first)) continue;
    if (Count("QORA", "SELECT COUNT(*) FROM patient_dir WHERE path=:path", Stored(entry.first)) > 0) {
      continue;
    }
    ++left;
    EXPECT_EQ(Count("Migration", "SELECT COUNT(*) FROM history WHERE patient_dir=:path AND status!=9",
                    Stored(entry.first)),
              0)
        << entry.first;
  }
  EXPECT_GT(left, 0);
  // Only the insert the server failed left a row: its status 9.
  EXPECT_EQ(QueryInt("Migration", "SELECT COUNT(*) FROM history WHERE status=9"),
            c.server_lost_at.empty() ? 0 : 1);

  ASSERT_NO_FATAL_FAILURE(ExpectNextRunCompletes());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StatusNineTest,
    testing::Values(NineCase{"gen3_null_guid", 3, "conversion:1", "", ""},
                    NineCase{"gen1_failed_validation", 1, "conversion:2", "", ""},
                    NineCase{"gen3_legacy_unreadable", 3, "", "folder_handled:6", ""},
                    NineCase{"gen1_legacy_unreadable", 1, "", "folder_handled:5", ""},
                    NineCase{"gen3_server_lost", 3, "", "", "photo_moved:1"},
                    NineCase{"gen3_legacy_cut_in_half", 3, "", "", "", "folder_handled:6",
                             Damage::kCutInHalf},
                    NineCase{"gen1_legacy_cut_in_half", 1, "", "", "", "folder_handled:5",
                             Damage::kCutInHalf},
                    NineCase{"gen3_legacy_random_bytes", 3, "", "", "", "folder_handled:6",
                             Damage::kRandomBytes},
                    NineCase{"gen1_legacy_random_bytes", 1, "", "", "", "folder_handled:5",
                             Damage::kRandomBytes}),
    [](const testing::TestParamInfo<NineCase>& info) { return info.param.name; });

// The server's disk fills up at a point of a migration: the run goes on to
// its end but must not count as a success. It ends as a killed run does,
// for the next run to complete once the disk has room again. Where a small
// file system of the test's own can be mounted over the machine folder, it
// is filled there and the server, the log and the report all run out of
// room; otherwise the server's databases are held at their size.
struct FullDiskCase {
  int generation;
  std::string point;  // "<point>:<n>" at which the disk fills
  bool tmpfs;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << "generation " << c.generation << ", disk full at " << c.point
      << (c.tmpfs ? " on a tmpfs" : " of the databases");
}

std::string FullDiskCaseName(const testing::TestParamInfo<FullDiskCase>& info) {
  std::string name = "gen" + std::to_string(info.param.generation) + "_" + info.param.point +
                     (info.param.tmpfs ? "_tmpfs" : "_databases");
  for (char& c : name) c = c == ':' ? '_' : c;
  return name;
}


class FullDiskMigrationTest : public MigrationRunTest,
                              public testing::WithParamInterface<FullDiskCase> {
 protected:
  void SetUp() override {
    if (GetParam().tmpfs) {
      std::string why;
      if (!testing_support::MountSmallFileSystem(root_.path(), &why)) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << why;
      }
      mounted_ = true;
    }
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    // Enough patients after the point to need a new page of each table.
    SetUpArchive(GetParam().generation, 3);
  }

  void TearDown() override {
    if (mounted_) testing_support::UnmountSmallFileSystem(root_.path());
  }

  fs::path FillerFile() const { return root_.path() / "filler"; }

  bool mounted_ = false;
};

TEST_P(FullDiskMigrationTest, EndsUnfinishedAndTheNextRunCompletesIt) {
  std::unique_ptr<testing_support::ScopedEnv> filler;
  if (GetParam().tmpfs) {
    filler.reset(new testing_support::ScopedEnv("KESTREL_DISK_FULL_FILE", FillerFile().string()));
  }
  const testing_support::ChildResult full = RunKestrel("", GetParam().point);
  filler.reset();
  ASSERT_TRUE(full.exited) << full.err;
  EXPECT_EQ(full.exit_code, testing_support::MinusOneExitCode()) << full.out << full.err;
  ASSERT_NO_FATAL_FAILURE(ExpectInterrupted(GetParam().point));
  EXPECT_FALSE(fs::exists(folders_->DataDir() / kMigratedList));
  // Folders whose history row could not be written stayed where they were.
  int left_for_quarantine = 0;
  for (const auto& entry : sample_.outcomes) {
    if (entry.second != 0 && entry.second != 2 && fs::exists(archive_ / entry.first)) {
      ++left_for_quarantine;
    }
  }
  EXPECT_GT(left_for_quarantine, 0);
  if (GetParam().tmpfs) {
    EXPECT_TRUE(fs::exists(FillerFile()));
    EXPECT_NE(full.err.find("Write log failed"), std::string::npos) << full.err;
    fs::remove(FillerFile());
  } else {
    EXPECT_NE(ReadOnlyReport().find(kUnfinishedText), std::string::npos);
  }

  ASSERT_NO_FATAL_FAILURE(ExpectNextRunCompletes());
  EXPECT_TRUE(fs::exists(folders_->DataDir() / kMigratedList));
}

// The archive's own disk fills up once the legacy table lies in the
// backup folder, so that the table tool cannot write its journal: the run
// fails the conversion, never reads what is left as an empty store, and
// puts the table back. (A tmpfs of the test's own mounted over the
// archive.)
class TableToolOutOfRoomTest : public MigrationRunTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    const fs::path disk = temp_.path() / "Archive";
    fs::create_directories(disk);
    std::string why;
    if (!testing_support::MountSmallFileSystem(disk, &why)) {
      GTEST_SKIP() << "no tmpfs can be mounted here: " << why;
    }
    mounted_ = disk;
    SetUpArchive(1);
  }

  void TearDown() override {
    if (!mounted_.empty()) testing_support::UnmountSmallFileSystem(mounted_);
  }

  fs::path mounted_;
};

TEST_P(TableToolOutOfRoomTest, ConversionFailsAndTheTableGoesBack) {
  const bool check = GetParam();
  const fs::path filler = archive_ / "filler";
  testing_support::ScopedEnv full_at("KESTREL_DISK_FULL_AT", "backup_moved:3");
  testing_support::ScopedEnv full_file("KESTREL_DISK_FULL_FILE", filler.string());
  testing_support::ChildRun run;
  run.arguments = {KESTREL_KILLABLE_BINARY, check ? "-c" : "-f", archive_.string()};
  const testing_support::ChildResult result = testing_support::RunChild(run);

  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.exit_code, testing_support::MinusOneExitCode()) << result.out << result.err;
  EXPECT_NE(result.err.find("Failed to find ZadeziDuru database!"), std::string::npos) << result.err;
  ASSERT_TRUE(fs::exists(filler));
  fs::remove(filler);
  std::map<std::string, std::string> after = ReadTree(archive_);
  // What a failed migration leaves on purpose: the repository's id.
  if (!check) {
    EXPECT_EQ(after.erase(".data/image_repo_uid.txt"), 1u);
  }
  EXPECT_EQ(after, original_);
  if (!check) {
    EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient"), 0);
  }
  EXPECT_FALSE(fs::exists(folders_->DataDir() / kMigratedList));
}

INSTANTIATE_TEST_SUITE_P(Generation1, TableToolOutOfRoomTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "check" : "migration");
                         });

INSTANTIATE_TEST_SUITE_P(
    FullDisk, FullDiskMigrationTest,
    testing::Values(FullDiskCase{3, "folder_handled:4", false},
                    FullDiskCase{3, "folder_handled:4", true},
                    FullDiskCase{1, "folder_handled:2", false},
                    FullDiskCase{1, "folder_handled:2", true}),
    FullDiskCaseName);

}  // namespace
