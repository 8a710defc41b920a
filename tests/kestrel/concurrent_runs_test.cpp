// Runs that meet on one archive, or on one machine, as child processes
// against the SQL Server stand-in. The first run is the test build of the
// program held at a named point (src/kestrel/kill_point.h) with all it
// holds, while the second run, or a `tabulix` writer, is started and seen
// to its end; then the first run goes on.

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/support/file_tree.h"
#include "kestrel/support/program_folders.h"
#include "kestrel/support/sample_archives.h"
#include "kestrel/support/server_test.h"
#include "support/child_end.h"
#include "support/child_process.h"
#include "support/hold_pipe.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ChildResult;
using testing_support::ReadFile;
using testing_support::ReadTree;

const char kBusyText[] =
    "Another run of kestrel is working on this archive; try again when it has finished.";
const char kInterruptedText[] =
    "A migration of this archive was interrupted; run the migration again to complete it.";

std::vector<std::string> KestrelArguments(const fs::path& archive, bool check) {
  return {KESTREL_KILLABLE_BINARY, check ? "-c" : "-f", archive.string()};
}

// A child run on a thread of its own. Unblocking the pipe keeps the test
// from waiting for a run that ended before it reached its point.
class HeldRun {
 public:
  // `program`: the prefix of the test build's variables, "KESTREL" or
  // "TABULIX".
  HeldRun(const fs::path& folder, const std::string& point, std::vector<std::string> arguments,
          std::vector<std::string> environment = {}, const std::string& program = "KESTREL")
      : pipe_(folder) {
    testing_support::ChildRun run;
    run.arguments = std::move(arguments);
    run.environment = std::move(environment);
    run.environment.push_back(program + "_HOLD_AT=" + point);
    run.environment.push_back(program + "_HOLD_FIFO=" + pipe_.name());
    thread_ = std::thread([this, run] {
      result_ = testing_support::RunChild(run);
      ended_ = true;
      pipe_.Unblock();
    });
  }
  ~HeldRun() { Release(); }

  // Returns once the run is at its point: true; or once it ended: false.
  bool WaitUntilHeld() {
    pipe_.WaitForReader();
    return !ended_;
  }

  // Lets the run go on and waits for its end.
  const ChildResult& Release() {
    pipe_.Close();
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  testing_support::HoldPipe pipe_;
  std::thread thread_;
  ChildResult result_;
  std::atomic<bool> ended_{false};
};

int Occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// How many processes have `file` open (Linux: /proc shows them).
int ProcessesWithFileOpen(const fs::path& file) {
  int count = 0;
  for (fs::directory_iterator proc("/proc"), end; proc != end; ++proc) {
    const std::string pid = proc->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    boost::system::error_code ec;
    for (fs::directory_iterator fd(proc->path() / "fd", ec); !ec && fd != end; fd.increment(ec)) {
      if (fs::read_symlink(fd->path(), ec) == file) {
        ++count;
        break;
      }
    }
  }
  return count;
}

class ConcurrentRunsTest : public testing_support::ServerTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    archive_ = temp_.path() / "Archive";
    folders_.reset(new testing_support::ProgramFolders(root_.path()));
    folders_->WriteConfig(archive_);
  }

  // The reports of the runs, by file name.
  std::map<std::string, std::string> Reports() const {
    std::map<std::string, std::string> reports;
    const fs::path folder = folders_->ReportDir();
    if (!fs::is_directory(folder)) return reports;
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
      const std::string name = it->path().filename().string();
      if (name.find("_report-") != std::string::npos) reports[name] = ReadFile(it->path());
    }
    return reports;
  }

  int CreatedFolders() const {
    int created = 0;
    for (const auto& outcome : sample_.outcomes) created += outcome.second == 0 ? 1 : 0;
    return created;
  }

  testing_support::TempDir temp_;
  std::unique_ptr<testing_support::ProgramFolders> folders_;
  fs::path archive_;
  testing_support::SampleArchive sample_;
};

// The report of a run that found the archive busy: its own, naming the
// archive without having read it, with nothing counted.
void ExpectBusyReport(const std::string& report, const fs::path& archive, const std::string& title) {
  EXPECT_TRUE(report.find("ARCHIVE ROOT: " + archive.string() + ".") != std::string::npos) << report;
  EXPECT_TRUE(report.find("TRQ VERSION: Unknown version.") != std::string::npos) << report;
  EXPECT_TRUE(report.find(std::string("[ERROR] ") + kBusyText) != std::string::npos) << report;
  EXPECT_TRUE(report.find("Total patient folders discovered: 0") != std::string::npos) << report;
  EXPECT_TRUE(report.find(title + " Terminated") != std::string::npos) << report;
  EXPECT_EQ(report.find(kInterruptedText), std::string::npos) << report;
  EXPECT_EQ(Occurrences(report, title + " Start"), 1) << report;
}

struct OverlapCase {
  const char* point;  // where the first migration is held
  bool check;         // the second run is a check
  bool lock_file_removed = false;  // by hand, through the system, meanwhile
};

class OverlappingRunsTest : public ConcurrentRunsTest,
                            public testing::WithParamInterface<OverlapCase> {};

// The second run refuses at once, whatever the first has done so far, and
// the first completes as if it had been alone.
TEST_P(OverlappingRunsTest, SecondRunOnTheArchiveIsRefused) {
  sample_ = testing_support::MakeJournalArchive(archive_, 24, 2);
  HeldRun first(temp_.path(), GetParam().point, KestrelArguments(archive_, false));
  ASSERT_TRUE(first.WaitUntilHeld()) << first.Release().out << first.Release().err;
  const fs::path lock_file = archive_ / ".kestrel.lock";
  bool removed = false;
  if (GetParam().lock_file_removed) {
    // Windows refuses while the first run holds it; Linux lets it go.
    boost::system::error_code ec;
    removed = fs::remove(lock_file, ec);
  }

  const std::map<std::string, std::string> during = ReadTree(archive_);
  testing_support::ChildRun second;
  second.arguments = KestrelArguments(archive_, GetParam().check);
  const ChildResult refused = testing_support::RunChild(second);
  EXPECT_EQ(ReadTree(archive_), during);
  const std::map<std::string, std::string> reports_during = Reports();

  const ChildResult& completed = first.Release();
  ASSERT_TRUE(completed.exited) << completed.err;
  EXPECT_EQ(completed.exit_code, 0) << completed.out << completed.err;
  EXPECT_TRUE(refused.exited);
  EXPECT_EQ(refused.exit_code, testing_support::MinusOneExitCode()) << refused.out << refused.err;
  // The console says why, in the one line of a failed run.
  EXPECT_NE(refused.err.find(kBusyText), std::string::npos) << refused.err;

  // Two reports: the refused run's of its own, finished while the first
  // was still held, and the first's.
  ASSERT_EQ(reports_during.size(), 2u);
  const std::map<std::string, std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  const std::string title = GetParam().check ? "Sanity Check" : "Migration";
  int busy = 0;
  for (const auto& report : reports) {
    if (report.second.find(kBusyText) == std::string::npos) {
      EXPECT_EQ(Occurrences(report.second, "Migration End"), 1) << report.second;
      continue;
    }
    ++busy;
    EXPECT_EQ(report.first.rfind(GetParam().check ? "sanity_check_report-" : "migration_report-", 0), 0u);
    ExpectBusyReport(report.second, archive_, title);
  }
  EXPECT_EQ(busy, 1);

  // Nothing doubled: one backup folder, one patient and one folder row for
  // each folder the migration creates.
  int backups = 0;
  for (fs::directory_iterator it(archive_ / ".data/backup"), end; it != end; ++it) ++backups;
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient"), CreatedFolders());
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient_dir"), CreatedFolders());
  // The migration leaves its lock file, free for the next run.
  EXPECT_EQ(fs::is_regular_file(lock_file), !removed);
  if (!removed) {
    EXPECT_EQ(ReadFile(lock_file), "migration");
  }
}

INSTANTIATE_TEST_SUITE_P(
    HeldMigration, OverlappingRunsTest,
    testing::Values(OverlapCase{"backup_marked:1", false}, OverlapCase{"folder_handled:3", false},
                    OverlapCase{"backup_marked:1", true}, OverlapCase{"migration_run:1", true},
                    OverlapCase{"folder_handled:3", false, true}, OverlapCase{"folder_handled:3", true, true}),
    [](const testing::TestParamInfo<OverlapCase>& info) {
      std::string name = std::string(info.param.check ? "check_" : "migration_") +
                         (info.param.lock_file_removed ? "lock_file_removed_" : "") + info.param.point;
      for (char& c : name) c = c == ':' ? '_' : c;
      return name;
    });

// A check while another check of the archive works on its copies: the
// second refuses, and the first still leaves the archive as it found it.
TEST_F(ConcurrentRunsTest, SecondCheckOfTheArchiveIsRefused) {
  testing_support::MakeJournalArchive(archive_, 6, 1);
  const std::map<std::string, std::string> before = ReadTree(archive_);

  HeldRun first(temp_.path(), "conversion:1", KestrelArguments(archive_, true));
  ASSERT_TRUE(first.WaitUntilHeld()) << first.Release().out << first.Release().err;
  testing_support::ChildRun second;
  second.arguments = KestrelArguments(archive_, true);
  const ChildResult refused = testing_support::RunChild(second);
  const ChildResult& checked = first.Release();

  EXPECT_EQ(refused.exit_code, testing_support::MinusOneExitCode()) << refused.out << refused.err;
  EXPECT_NE(refused.err.find(kBusyText), std::string::npos) << refused.err;
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  const std::map<std::string, std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  int busy = 0;
  for (const auto& report : reports) {
    if (report.second.find(kBusyText) == std::string::npos) continue;
    ++busy;
    ExpectBusyReport(report.second, archive_, "Sanity Check");
  }
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(ReadTree(archive_), before);
}

// Two checks started together: the first made the lock file and is about
// to lock it. On Linux the second locks it first and the first is turned
// away; the second, holding the lock at its end, removes the check's file
// it did not make. On Windows the first's open keeps the second out. Either
// way one check runs and the archive's listing is as it was.
TEST_F(ConcurrentRunsTest, TwoChecksStartedTogetherLeaveNoLockFile) {
  testing_support::MakeJournalArchive(archive_, 6, 1);
  const std::map<std::string, std::string> before = ReadTree(archive_);
  std::set<std::string> names_before;
  for (fs::directory_iterator it(archive_), end; it != end; ++it) {
    names_before.insert(it->path().filename().string());
  }

  HeldRun first(temp_.path(), "lock_file_opened:1", KestrelArguments(archive_, true));
  ASSERT_TRUE(first.WaitUntilHeld()) << first.Release().out << first.Release().err;
  fs::create_directories(temp_.path() / "second");
  HeldRun second(temp_.path() / "second", "conversion:1", KestrelArguments(archive_, true));
  const bool second_held = second.WaitUntilHeld();
  const ChildResult first_result = first.Release();
  const ChildResult second_result = second.Release();
  const ChildResult& refused = second_held ? first_result : second_result;
  const ChildResult& checked = second_held ? second_result : first_result;

  EXPECT_EQ(refused.exit_code, testing_support::MinusOneExitCode()) << refused.out << refused.err;
  EXPECT_NE(refused.err.find(kBusyText), std::string::npos) << refused.err;
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(ReadTree(archive_), before);
  std::set<std::string> names_after;
  for (fs::directory_iterator it(archive_), end; it != end; ++it) {
    names_after.insert(it->path().filename().string());
  }
  EXPECT_EQ(names_after, names_before);
}

// Two checks of two archives at once each write a report of their own,
// also when they start in the same second, and leave no lock file.
TEST_F(ConcurrentRunsTest, ChecksOfTwoArchivesWriteTwoReports) {
  const fs::path other = temp_.path() / "Other";
  testing_support::MakeJournalArchive(archive_, 6, 1);
  testing_support::MakeJournalArchive(other, 6, 1);
  const std::map<std::string, std::string> before = ReadTree(archive_);

  HeldRun first(temp_.path(), "conversion:1", KestrelArguments(archive_, true));
  ASSERT_TRUE(first.WaitUntilHeld()) << first.Release().out << first.Release().err;
  testing_support::ChildRun second;
  second.arguments = KestrelArguments(other, true);
  const ChildResult second_result = testing_support::RunChild(second);
  EXPECT_EQ(second_result.exit_code, 0) << second_result.out << second_result.err;
  const ChildResult& first_result = first.Release();
  EXPECT_EQ(first_result.exit_code, 0) << first_result.out << first_result.err;

  const std::map<std::string, std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  std::vector<std::string> roots;
  for (const auto& report : reports) {
    EXPECT_EQ(Occurrences(report.second, "Sanity Check Start"), 1) << report.second;
    EXPECT_EQ(Occurrences(report.second, "Sanity Check End"), 1) << report.second;
    EXPECT_EQ(Occurrences(report.second, "ARCHIVE ROOT: "), 1) << report.second;
    roots.push_back(report.second.find("ARCHIVE ROOT: " + archive_.string() + ".") !=
                            std::string::npos
                        ? "first"
                        : "other");
  }
  EXPECT_NE(roots[0], roots[1]);
  EXPECT_EQ(ReadTree(archive_), before);
  EXPECT_FALSE(fs::exists(other / ".kestrel.lock"));
}

// A check started while a `tabulix` write is under way (its progress record
// beside the table) waits for it, as tabulix's readers do, and then checks
// the table the write left.
TEST_F(ConcurrentRunsTest, CheckWaitsForATabulixWriteUnderWay) {
  testing_support::MakeTableArchive(archive_, 6);
  const fs::path table = archive_ / "PATIENTS.DBF";
  HeldRun add(temp_.path(), "journal-folder-sync:1",
              {TABULIX_KILLABLE_BINARY, "-a", "Doe", "Jane", "", "", "19800101", "", "", "", "", "",
               "", "", "", ""},
              {"HV_TABULIX=" + table.string()}, "TABULIX");
  ASSERT_TRUE(add.WaitUntilHeld()) << add.Release().out << add.Release().err;
  ASSERT_TRUE(fs::exists(archive_ / "TABULIX.JOURNAL"));

  std::atomic<bool> check_ended{false};
  ChildResult check;
  std::thread checker([&] {
    testing_support::ChildRun run;
    run.arguments = KestrelArguments(archive_, true);
    check = testing_support::RunChild(run);
    check_ended = true;
  });
  // The writer has the table open; the check's open makes two.
  while (!check_ended && ProcessesWithFileOpen(table) < 2) std::this_thread::yield();
  const bool waited = !check_ended;
  const ChildResult& added = add.Release();
  checker.join();

  EXPECT_TRUE(waited) << check.out << check.err;
  EXPECT_EQ(added.exit_code, 0) << added.out << added.err;
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_FALSE(fs::exists(archive_ / "TABULIX.JOURNAL"));
  const std::map<std::string, std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports.begin()->second.find("Sanity Check End"), std::string::npos)
      << reports.begin()->second;
}

// Two runs of two archives on a machine where none of the program's folders
// exist yet: the first is held before it makes any, the second makes them
// all (log, reports, the migrated-archive list's) and ends, and the first
// then finds each made by the other, which counts as made.
class FreshMachineRunsTest : public ConcurrentRunsTest, public testing::WithParamInterface<bool> {};

TEST_P(FreshMachineRunsTest, BothRunsSucceedWithReportsOfTheirOwn) {
  const bool check = GetParam();
  const fs::path other = temp_.path() / "Other";
  testing_support::MakeJournalArchive(archive_, 6, 1);
  testing_support::MakeJournalArchive(other, 6, 1);
  ASSERT_FALSE(fs::exists(folders_->DataDir()));

  HeldRun first(temp_.path(), "logging:1", KestrelArguments(archive_, check));
  ASSERT_TRUE(first.WaitUntilHeld()) << first.Release().out << first.Release().err;
  EXPECT_FALSE(fs::exists(folders_->DataDir()));
  testing_support::ChildRun second;
  second.arguments = KestrelArguments(other, check);
  const ChildResult second_result = testing_support::RunChild(second);
  EXPECT_TRUE(fs::is_directory(folders_->ReportDir() / "log"));
  const ChildResult& first_result = first.Release();

  EXPECT_EQ(second_result.exit_code, 0) << second_result.out << second_result.err;
  EXPECT_EQ(first_result.exit_code, 0) << first_result.out << first_result.err;
  const std::string title = check ? "Sanity Check" : "Migration";
  std::vector<std::string> roots;
  for (const auto& report : Reports()) {
    EXPECT_EQ(Occurrences(report.second, title + " End"), 1) << report.second;
    for (const fs::path& root : {archive_, other}) {
      if (report.second.find("ARCHIVE ROOT: " + root.string() + ".") != std::string::npos) {
        roots.push_back(root.string());
      }
    }
  }
  std::sort(roots.begin(), roots.end());
  EXPECT_EQ(roots, (std::vector<std::string>{archive_.string(), other.string()}));
  const fs::path migrated = folders_->DataDir() / "DVD_TRQ/MigratedDBPaths.txt";
  if (check) {
    EXPECT_FALSE(fs::exists(migrated));
  } else {
    EXPECT_EQ(ReadFile(migrated), other.string() + "\r\n" + archive_.string() + "\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(TwoArchives, FreshMachineRunsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "checks" : "migrations");
                         });

// A `tabulix` writer that opens the table while a migration holds it for
// the move waits, and then finds the table gone: nothing is written into
// the moved files.
TEST_F(ConcurrentRunsTest, TabulixAddWaitsWhileTheTableMovesAndFindsItGone) {
  sample_ = testing_support::MakeTableArchive(archive_, 6);
  const std::string table = ReadFile(archive_ / "PATIENTS.DBF");
  HeldRun migration(temp_.path(), "backup_marked:1", KestrelArguments(archive_, false));
  ASSERT_TRUE(migration.WaitUntilHeld()) << migration.Release().out << migration.Release().err;

  std::atomic<bool> add_ended{false};
  ChildResult add;
  std::thread writer([&] {
    testing_support::ChildRun run;
    run.environment = {"HV_TABULIX=" + (archive_ / "PATIENTS.DBF").string()};
    run.arguments = {TABULIX_BINARY, "-a", "Doe", "Jane", "", "", "19800101", "", "", "", "",
                     "", "", "", "", ""};
    add = testing_support::RunChild(run);
    add_ended = true;
  });
  // The migration has the table open; the writer's open makes two.
  while (!add_ended && ProcessesWithFileOpen(archive_ / "PATIENTS.DBF") < 2) std::this_thread::yield();
  const bool waited = !add_ended;
  const ChildResult& migrated = migration.Release();
  writer.join();

  EXPECT_TRUE(waited) << add.out << add.err;
  EXPECT_EQ(migrated.exit_code, 0) << migrated.out << migrated.err;
  EXPECT_NE(add.exit_code, 0);
  // Gone, not kept from it.
  EXPECT_NE(add.err.find("cannot open " + (archive_ / "PATIENTS.DBF").string()), std::string::npos)
      << add.out << add.err;
  fs::path backup;
  for (fs::directory_iterator it(archive_ / ".data/backup"), end; it != end; ++it) backup = it->path();
  EXPECT_TRUE(ReadFile(backup / "PATIENTS.DBF") == table) << "the moved table was written into";
  EXPECT_FALSE(fs::exists(archive_ / "PATIENTS.DBF"));
}

}  // namespace
