#pragma once

// A whole run of the upgrade manager on a generated archive of a given
// legacy generation, in a temporary machine folder, with the ingest tools
// beside the test program.
//
// The tool folders beside the test program are links into the test's own
// folder, so that a test decides what each tool is: a stand-in script, the
// project's real stand-in, or nothing. The test program therefore runs its
// tests one at a time (CTest resource lock).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "database/sql_server_test_base.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/upgrade_manager.h"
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

  // The tool as a shell script with `body` after the lines that record its
  // arguments ("<tool>_args.txt") and working folder ("<tool>_cwd.txt")
  // in the test folder. "$2" is the input folder, "$4" the output folder.
  void InstallScript(Tool tool, const std::string& body);
  // The stand-in scripts that succeed: the table tool writes one journal
  // file, the journal tool the archive's prepared "patient.db".
  void InstallWorkingTools();
  void RemoveTool(Tool tool);
  // The server's database backup program, named by the registry: a script
  // that records its arguments ("backup_args.txt") and then runs `body`.
  void InstallBackupTool(const std::string& body);
  // Where the backup program leaves its result.
  std::string BackupResultFile() const;
  // Both tools are the project's stand-ins from the build.
  void UseProjectTools();
  // The tool's folder in the test folder (what the link beside the program
  // leads to).
  fs::path ToolFolder(Tool tool) const;
  std::string RecordedArgs(Tool tool) const;
  std::string RecordedCwd(Tool tool) const;

  // One whole run on the archive; the console text lands in output_, the
  // report in report_.
  bool RunCheck();
  bool RunUpgrade();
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
  std::vector<fs::path> links_;
  int error_code_ = 0;
  std::wstring backup_dir_;
};

// The report file's text; the report's logger is dropped first so that the
// file is complete and the next run can make its own.
std::string ReadReport(const std::wstring& path);

bool Contains(const std::string& text, const std::string& piece);

// Sets or clears the file's immutable flag, which keeps even the superuser
// from renaming or removing it; false where the file system or the
// process's rights do not allow it.
bool SetImmutable(const std::string& path, bool immutable);

}  // namespace upgrade_testing
