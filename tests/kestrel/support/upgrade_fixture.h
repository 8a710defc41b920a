#pragma once

// A whole run of the upgrade manager on a generated archive of a given
// legacy generation, in a temporary machine folder, with the ingest tools
// beside the test program.
//
// Each test fills the tool folders beside the test program with what it
// wants each tool to be: a stand-in that runs the test's steps
// (tool_steps.h), a copy of the project's real stand-in, or nothing. The
// test program therefore runs its tests one at a time (CTest resource
// lock).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "database/sql_server_test_base.h"
#include "kestrel/support/immutable_file.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/tool_steps.h"
#include "kestrel/upgrade_manager.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kes {

// Reaches the manager's private steps and members for the tests.
class UpgradeManagerTestPeer {
 public:
  explicit UpgradeManagerTestPeer(UpgradeManager& manager) : manager_(manager) {}

  std::shared_ptr<UpgradeReporter>& reporter() { return manager_.reporter_; }
  std::shared_ptr<Migrator>& migrator() { return manager_.migrator_; }
  bool Prepare() { return manager_.Prepare(); }
  bool DoUpgrade() { return manager_.DoUpgrade(); }
  bool UpgradeSteps() { return manager_.UpgradeSteps(); }
  void AfterMigration() { manager_.AfterMigration(); }
  void BackupQoraDB() { manager_.BackupQoraDB(); }
  void WriteUpgradeHistory() { manager_.WriteUpgradeHistory(); }
  bool RunGuarded(const std::function<bool()>& steps) { return manager_.RunGuarded(steps); }

 private:
  UpgradeManager& manager_;
};

}  // namespace kes

namespace upgrade_testing {

namespace fs = boost::filesystem;
using testing_support::ToolSteps;

enum class Tool { kTabulix, kJournal };

// Relative path, then "<dir>" or the size and a hash of the bytes.
using Manifest = std::map<std::string, std::string>;

// The machine folder is the SQL Server stand-in's (root_); the archive and
// the tools live in temp_.
class UpgradeTest : public database_testing::SqlServerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Patient folders and the legacy store of the generation (1 to 4). The
  // table files are named `table_names` (cdx, DBF, fpt), as found on disk.
  void MakeArchive(int generation,
                   const std::vector<std::string>& table_names = {"PATIENTS.cdx", "PATIENTS.DBF",
                                                                  "PATIENTS.fpt"});
  // The same archive with a legacy store that the project's stand-ins of
  // the ingest tools read: a real dBASE table and journal files describing
  // every patient folder.
  void MakeProjectArchive(int generation);
  // The legacy store files of the archive, relative to its root.
  const std::vector<std::string>& legacy_files() const { return legacy_files_; }

  // Every path of the archive; ".sanity_check" left out when asked.
  Manifest TakeManifest(bool without_sanity_check = false) const;

  // The tool as a stand-in that records its arguments ("<tool>_args.txt")
  // and working folder ("<tool>_cwd.txt") in the test folder, then runs
  // `steps`.
  void InstallTool(Tool tool, const ToolSteps& steps);
  // The stand-ins that succeed: the table tool writes one journal file, the
  // journal tool the archive's prepared "patient.db".
  void InstallWorkingTools();
  void RemoveTool(Tool tool);
  // The journal tool as a stand-in that leaves a "patient.db" that cannot
  // stand for the store: the archive's own, damaged where no query reads,
  // or one with the layout but no row at all.
  enum class BadDb { kDamaged, kEmpty };
  void InstallJournalToolLeaving(BadDb db);
  // The server's database backup program, named by the registry: a
  // stand-in that records its arguments ("backup_args.txt") and then runs
  // `steps`.
  void InstallBackupTool(const ToolSteps& steps);
  // Where the backup program leaves its result.
  std::string BackupResultFile() const;
  // Both tools are the project's stand-ins from the build.
  void UseProjectTools();
  // The tool's folder beside the test program.
  fs::path ToolFolder(Tool tool) const;
  // The machine's shared application-data folder (ProgramData), where the
  // runs keep their lists and logs.
  fs::path CommonAppData() const;
  std::string RecordedArgs(Tool tool) const;
  std::string RecordedCwd(Tool tool) const;

  // One whole run on the archive; the console text lands in output_, the
  // report in report_.
  bool RunCheck();
  bool RunUpgrade();
  // A check in a process of its own (upgrade_check_child.cpp), for runs
  // that a tool ends midway.
  testing_support::ChildResult RunCheckInChild();
  int error_code() const { return error_code_; }
  const std::wstring& backup_dir() const { return backup_dir_; }

  testing_support::TempDir temp_;
  testing_support::ScopedLogCapture log_{spdlog::level::debug};
  fs::path archive_;
  std::wstring archive_root_;
  fs::path prepared_db_;
  std::string output_;
  std::string report_;

 private:
  bool Run(bool check);

  std::vector<std::string> legacy_files_;
  int error_code_ = 0;
  std::wstring backup_dir_;
};

// The report file's text; the report's logger is dropped first so that the
// file is complete and the next run can make its own.
std::string ReadReport(const std::wstring& path);

bool Contains(const std::string& text, const std::string& piece);

using testing_support::SetImmutable;

}  // namespace upgrade_testing
