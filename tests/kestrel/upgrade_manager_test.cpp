// Sanity checks of generated archives through the whole manager: the ingest
// tools run as child processes, the report and the console are real.

#include <fstream>
#include <initializer_list>
#include <regex>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/path.h"
#include "base/host_util.h"
#include "kestrel/support/upgrade_fixture.h"
#include "platform/archive_lock.h"
#include "platform/process.h"
#include "platform/process_self.h"

namespace upgrade_testing {
namespace {

using namespace testing_support;  // the tools' steps

// The parts joined as the program joins them, with the system's separator.
std::string Join(std::initializer_list<std::string> parts) {
  std::string path;
  for (const std::string& part : parts) path = base::JoinPath(path, part);
  return path;
}

std::string Exe(const std::string& tool) {
  return Join({base::WideToUtf8(base::GetExeDir()), tool, tool + ".exe"});
}

class CheckTest : public UpgradeTest, public ::testing::WithParamInterface<int> {};

TEST_P(CheckTest, LeavesTheArchiveAsItWasAndConvertsCopies) {
  const int generation = GetParam();
  MakeArchive(generation);
  const Manifest before = TakeManifest();
  const fs::path cwd = fs::current_path();

  ASSERT_TRUE(RunCheck()) << log_.Text();

  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(TakeManifest(), before);
  EXPECT_FALSE(fs::exists(archive_ / ".sanity_check"));
  EXPECT_EQ(fs::current_path(), cwd);

  // The copies were converted in the check's working folder, by the
  // command lines the tools expect.
  const std::string backup = base::WideToUtf8(backup_dir());
  EXPECT_EQ(base::WideToUtf8(base::GetParentPath(backup_dir())),
            Join({archive_.string(), ".sanity_check", "backup"}))
      << backup;
  std::string journals = backup;
  if (generation <= 2) {
    journals = Join({backup, "JrnFromTabulix"});
    EXPECT_TRUE(Contains(log_.Text(), "[INFO] Run cmd:\"" + Exe("tabulix_ingest_tool") +
                                          "\" -p \"" + backup + "\" -o \"" + journals +
                                          "\" \n"))
        << log_.Text();
    EXPECT_EQ(RecordedArgs(Tool::kTabulix), "-p\n" + backup + "\n-o\n" + journals + "\n");
  } else {
    EXPECT_EQ(RecordedArgs(Tool::kTabulix), "");
  }
  EXPECT_TRUE(Contains(log_.Text(), "[INFO] Run cmd:\"" + Exe("jrn_ingest_tool") + "\" -p \"" +
                                        journals + "\" -o \"" + Join({backup, "DBFromJournal"}) +
                                        "\"\n"))
      << log_.Text();
  EXPECT_EQ(RecordedCwd(Tool::kJournal), fs::canonical(ToolFolder(Tool::kJournal)).string() + "\n");
  EXPECT_TRUE(log_.HasLine("INFO", "Tool exit code: 0."));

  // Banners in order. The walk's progress line has no line end of its
  // own: the report's path starts a line after it, and the closing line end
  // ends that, so that no blank line stands anywhere.
  const size_t prepare = output_.find(std::string(48, '-') + "Prepare for sanity check" +
                                      std::string(48, '-') + "\n");
  const size_t start = output_.find("Sanity check start");
  EXPECT_LT(prepare, start);
  EXPECT_TRUE(std::regex_search(
      output_.substr(start), std::regex("\r[0-9]+/[0-9]+ folder\\(s\\) processed\nReport file: [^\n]+\n-{49}"
                                        "Sanity check complete!-{49}\n$")))
      << output_;
  EXPECT_FALSE(Contains(output_, "\n\n")) << output_;
  EXPECT_TRUE(Contains(report_, "Sanity Check End")) << report_;
  EXPECT_TRUE(Contains(report_, "Total patients in existing database: "));
}

INSTANTIATE_TEST_SUITE_P(Generations, CheckTest, ::testing::Values(1, 2, 3, 4));

// A check killed at a few points leaves the archive's files where they
// were; only its working folder remains, and the next check removes it.
TEST_F(UpgradeTest, CheckKilledMidwayLeavesTheArchiveToTheNextCheck) {
  const std::string output = kToolOutput;
  struct Case {
    int generation;
    Tool tool;
    ToolSteps steps;
  };
  const Case cases[] = {
      {1, Tool::kTabulix, {KillParent()}},
      {2, Tool::kJournal, {KillParent()}},
      {3, Tool::kJournal, {MakeDir(output), WriteText(output + "/patient.db", "x"), KillParent()}},
      {4, Tool::kJournal, {KillParent()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generation);
    fs::remove_all(archive_);
    MakeArchive(c.generation);
    const Manifest before = TakeManifest();
    InstallWorkingTools();
    InstallTool(c.tool, c.steps);

    // The child ends with 0 only when its check returned; a killed one
    // closes nothing.
    const ChildResult killed = RunCheckInChild();
    ASSERT_FALSE(killed.exited && killed.exit_code == 0) << killed.out;
    EXPECT_FALSE(Contains(killed.out, "Sanity check complete!")) << killed.out;
    // A killed check cannot remove the lock file it made: it stays, free,
    // and the next check, which holds the lock at its end, removes it.
    Manifest after = TakeManifest(true);
    EXPECT_EQ(after.erase(".kestrel.lock"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::exists(archive_ / ".sanity_check"));

    InstallWorkingTools();
    EXPECT_TRUE(RunCheck()) << log_.Text();
    EXPECT_EQ(TakeManifest(), before);
  }
}

// A tool stopped by a signal did not convert anything, whatever it left.
TEST_F(UpgradeTest, ToolEndedBySignalFailsTheConversion) {
  for (Tool tool : {Tool::kTabulix, Tool::kJournal}) {
    fs::remove_all(archive_);
    MakeArchive(2);
    const Manifest before = TakeManifest();
    InstallWorkingTools();
    const std::string output = kToolOutput;
    InstallTool(tool, {MakeDir(output),
                       tool == Tool::kJournal ? CopyOver(prepared_db_.string(), output + "/patient.db")
                                              : WriteText(output + "/1.jrn", "x"),
                       KillSelf()});
    EXPECT_FALSE(RunCheck());
    EXPECT_EQ(error_code(), 6);
    EXPECT_TRUE(log_.HasLine("INFO", "Tool ended by signal 9."));
    EXPECT_TRUE(log_.HasLine("ERROR", tool == Tool::kJournal ? "Run journal ingest tool failed!"
                                                              : "Run tabulix ingest tool failed!"));
    EXPECT_EQ(TakeManifest(), before);
  }
}

// A table tool that made its output folder and, when `empty_journal`
// names one, put a copy of that journal of no records in it.
ToolSteps TableToolSteps(const fs::path& empty_journal) {
  ToolSteps steps = {MakeDir(kToolOutput)};
  if (!empty_journal.empty()) {
    WriteFile(empty_journal, "KESTREL-JOURNAL 1\nEND 0\n");
    steps.push_back(CopyOver(empty_journal.string(), std::string(kToolOutput) + "/patients.jrn"));
  }
  return steps;
}

struct CheckFailure {
  const char* label;
  int code;
  const char* log_line;
};

// Each failed preparation of a check: its code, its line, the report's
// failure end, and the archive as it was.
TEST_F(UpgradeTest, CheckPreparationFailures) {
  const CheckFailure cases[] = {
      {"no legacy store", 1, "Check failed, Invalid image repository!"},
      {"no .fpt", 5, "Check failed, Failed to backup legacy database!"},
      {"no journal tool", 6, "Journal ingest tool not existed."},
      {"no table tool", 6, "Tabulix ingest tool not existed."},
      {"database unreadable", 7, "Check failed, Failed to open ZadeziDuru database!"},
      {"lock file is a folder", 15, "Check failed, Cannot lock the archive: "},
      {"table change cut short", 5, "holds a change that a run of tabulix did not finish"},
      // The project's journal tool after a table tool that failed, and one
      // that read a table whose rows it lost.
      {"table tool left an empty folder", 6, "Check failed, Failed to find ZadeziDuru database!"},
      {"table became no patient", 6, "The SQLite database holds no patient, but the legacy table"},
      // A journal tool other than the project's that failed.
      {"journal tool left an empty database", 6,
       "The SQLite database holds no patient and no folder, but the patient folder"},
  };
  for (const CheckFailure& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(archive_);
    InstallWorkingTools();
    const std::string label = c.label;
    const bool journal = label == "no legacy store" || label == "journal tool left an empty database";
    MakeArchive(journal ? 3 : 1);
    if (label == "no legacy store") fs::remove_all(archive_ / ".trq_data");
    if (label == "no .fpt") fs::remove(archive_ / "PATIENTS.fpt");
    if (label == "no journal tool") RemoveTool(Tool::kJournal);
    if (label == "no table tool") RemoveTool(Tool::kTabulix);
    if (label == "lock file is a folder") fs::create_directory(archive_ / ".kestrel.lock");
    if (label == "table change cut short") testing_support::WriteFile(archive_ / "TABULIX.JOURNAL.new", "");
    if (label == "journal tool left an empty database") InstallJournalToolLeaving(BadDb::kEmpty);
    if (label == "database unreadable") {
      InstallTool(Tool::kJournal, {MakeDir(kToolOutput),
                                   WriteText(std::string(kToolOutput) + "/patient.db", "garbage")});
    }
    if (label.rfind("table ", 0) == 0 && label != "table change cut short") {
      fs::remove_all(archive_);
      MakeProjectArchive(1);
      UseProjectTools();
      InstallTool(Tool::kTabulix, TableToolSteps(label == "table became no patient"
                                                     ? temp_.path() / "empty.jrn"
                                                     : fs::path()));
    }
    const Manifest before = TakeManifest();

    EXPECT_FALSE(RunCheck());
    EXPECT_EQ(error_code(), c.code);
    EXPECT_TRUE(Contains(log_.Text(), c.log_line)) << log_.Text();
    EXPECT_TRUE(Contains(report_, "Sanity Check Terminated")) << report_;
    // The report's path on a line of its own, and the closing banner on
    // the next: no blank line between them.
    EXPECT_TRUE(std::regex_search(output_, std::regex("\nReport file: [^\n]+\n-{49}Sanity check complete!")))
        << output_;
    EXPECT_EQ(TakeManifest(), before);
  }
}

// An exception from a step still closes the run: the working folder goes,
// the report gets its failure end, and the exception reaches the caller.
TEST_F(UpgradeTest, CheckStoppedByAnExceptionIsClosed) {
  MakeArchive(1);
  const Manifest before = TakeManifest();
  // The table tool removes the working folder of the process, which then
  // cannot be read when the journal tool is about to start.
  const fs::path cwd = fs::current_path();
  const fs::path doomed = temp_.path() / "doomed";
  fs::create_directories(doomed);
  fs::current_path(doomed);
  InstallTool(Tool::kTabulix, {RemoveEmptyDir(doomed.string()), MakeDir(kToolOutput)});

  EXPECT_THROW(RunCheck(), std::exception);
  fs::current_path(cwd);

  EXPECT_EQ(TakeManifest(), before);
  EXPECT_FALSE(fs::exists(archive_ / ".sanity_check"));
  EXPECT_EQ(error_code(), 12);
  EXPECT_TRUE(Contains(report_, "Unknown error!")) << report_;
  EXPECT_TRUE(Contains(report_, "Sanity Check Terminated"));
  EXPECT_TRUE(Contains(output_, "Sanity check complete!")) << output_;
}

// An older tool's check moved the journal files into its working folder and
// was stopped: they go back before the generation is read, and the check
// then sees the archive as it was.
TEST_F(UpgradeTest, CheckPutsBackWhatAnOlderCheckLeftOut) {
  MakeArchive(3);
  const Manifest before = TakeManifest();
  const fs::path left = archive_ / ".sanity_check/backup/5f0c1c5e-8d6a-4a55-9d7e-1f0a2b3c4d5e";
  fs::create_directories(left);
  for (const std::string& file : legacy_files()) {
    fs::rename(archive_ / file, left / fs::path(file).filename());
  }

  EXPECT_TRUE(RunCheck()) << log_.Text();
  EXPECT_TRUE(Contains(report_, "TRQ VERSION: TRQ7.")) << report_;
  EXPECT_EQ(TakeManifest(), before);
}

// An older check's working folder whose journal differs from the archive's
// may hold the only copy of that journal: the recovery keeps it, and the
// next check must not remove it either.
TEST_F(UpgradeTest, CheckKeepsAnEarlierWorkingFolderThatHoldsTheOnlyCopy) {
  MakeArchive(3);
  const fs::path left = archive_ / ".sanity_check/backup/5f0c1c5e-8d6a-4a55-9d7e-1f0a2b3c4d5e";
  fs::create_directories(left);
  const fs::path kept = left / fs::path(legacy_files().front()).filename();
  {
    std::ofstream out(kept.string(), std::ios::binary);
    out << "an older journal";
  }
  const Manifest before = TakeManifest(false);

  EXPECT_TRUE(RunCheck()) << log_.Text();

  EXPECT_EQ(TakeManifest(false), before);
}

// A migration in progress whose run holds the archive lock is running; one
// whose lock is free was interrupted, and is the migration's to complete.
// Either way a check leaves the archive as it is, an earlier check's
// working folder included, and says why it stops.
// The mark may name the process that wrote it: one of this machine that
// still runs is a running migration, whatever the lock says (its file may
// have been removed by hand); an ended one, or one of another machine, is
// judged by the lock.
TEST_F(UpgradeTest, CheckRefusesAnArchiveWhoseMigrationRunsOrWasInterrupted) {
  const char kInterrupted[] =
      "A migration of this archive was interrupted; run the migration again to complete it.";
  const char kBusy[] =
      "Another run of kestrel is working on this archive; try again when it has finished.";
  enum Owner { kUnnamed, kRunning, kEnded, kOtherHost };
  struct Case {
    const char* label;
    bool lock_held;
    Owner owner;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"lock free", false, kUnnamed, 11, kInterrupted},
      {"lock held", true, kUnnamed, 13, kBusy},
      {"writer runs, lock free", false, kRunning, 13, kBusy},
      {"writer ended, lock free", false, kEnded, 11, kInterrupted},
      {"writer on another machine, lock free", false, kOtherHost, 11, kInterrupted},
  };
  // A process of this machine that runs for the whole test.
  const uint32_t writer =
      platform::StartChild(L"\"" + base::Utf8ToWide(PLATFORM_TEST_CHILD) + L"\" wait", {});
  ASSERT_NE(writer, 0u);
  struct Ender {
    uint32_t id;
    ~Ender() {
      platform::KillProcess(id);
      platform::WaitForChild(id, platform::kInfiniteWait, nullptr);
    }
  } ender{writer};
  const uint64_t created = platform::ProcessCreationTime(writer);
  ASSERT_NE(created, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(archive_);
    MakeArchive(3);
    const fs::path left = archive_ / ".data/backup/5f0c1c5e-8d6a-4a55-9d7e-1f0a2b3c4d5e";
    fs::create_directories(left);
    std::string owner;
    if (c.owner != kUnnamed) {
      const std::string host = c.owner == kOtherHost ? "elsewhere" : base::WideToUtf8(base::GetHostName());
      owner = R"(, "host": ")" + host + R"(", "process_id": )" + std::to_string(writer) +
              R"(, "process_created": )" + std::to_string(c.owner == kEnded ? created + 1 : created);
    }
    testing_support::WriteFile(
        left / "migration_in_progress.json",
        R"({"files": [{"source": ".trq_data/jrndir/A.JRN", "backup": "A.JRN"}])" + owner + "}");
    fs::rename(archive_ / ".trq_data/jrndir/A.JRN", left / "A.JRN");
    testing_support::WriteFile(archive_ / ".sanity_check/backup/x/b.jrn", "an earlier check's");
    platform::ArchiveLock migration;
    if (c.lock_held) {
      ASSERT_EQ(migration.TryLock((archive_ / ".kestrel.lock").string(), nullptr),
                platform::ArchiveLockResult::kLocked);
    }
    const Manifest before = TakeManifest();

    EXPECT_FALSE(RunCheck());
    EXPECT_EQ(error_code(), c.code);
    EXPECT_EQ(TakeManifest(), before);
    EXPECT_TRUE(log_.HasLine("ERROR", std::string("Check failed, ") + c.text)) << log_.Text();
    EXPECT_TRUE(Contains(report_, std::string("[ERROR] ") + c.text)) << report_;
    EXPECT_TRUE(Contains(report_, "Sanity Check Terminated")) << report_;
    if (c.code == 13) {
      // Nothing of the archive was read.
      EXPECT_TRUE(Contains(report_, "TRQ VERSION: Unknown version.")) << report_;
      EXPECT_TRUE(Contains(report_, "Total patient folders discovered: 0")) << report_;
    }
  }
}

}  // namespace
}  // namespace upgrade_testing
