#include "kestrel/support/upgrade_fixture.h"

#include <functional>
#include <iostream>

#include <boost/filesystem/operations.hpp>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/product_util.h"
#include "kestrel/support/legacy_journal.h"
#include "kestrel/support/legacy_patient_db.h"
#include "kestrel/support/legacy_patient_table.h"
#include "kestrel/support/machine_registry.h"
#include "kestrel/support/synthetic_archive.h"
#include "kestrel/upgrade_reporter.h"
#include "platform/special_folder.h"

namespace upgrade_testing {

namespace {

// Patient folders in each generated archive; MakeProjectArchive writes one table row, one journal
// patient and one folder entry for each.
constexpr int kFolders = 30;

const char* ToolName(Tool tool) {
  return tool == Tool::kTabulix ? "tabulix_ingest_tool" : "jrn_ingest_tool";
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  testing_support::WriteFile(file, bytes);
}

}  // namespace

std::string ReadReport(const std::wstring& path) {
  spdlog::drop("Migration");
  spdlog::drop("Sanity Check");
  return testing_support::ReadFile(base::WideToUtf8(path));
}

bool Contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

void UpgradeTest::SetUp() {
  fs::create_directories(root_.path() / "ProgramData");
  fs::create_directories(root_.path() / "Users" / "Public" / "Documents");
  archive_ = temp_.path() / "Archive";
  archive_root_ = temp_.Wide("Archive");
  prepared_db_ = temp_.path() / "prepared" / "patient.db";
  // On Windows the machine's folders are the system's and outlive the
  // test: the list of migrated archives starts empty as on a fresh machine.
  fs::remove(CommonAppData() / "PQ/DVD_TRQ/MigratedDBPaths.txt");
  InstallWorkingTools();
}

void UpgradeTest::TearDown() {
  for (Tool tool : {Tool::kTabulix, Tool::kJournal}) fs::remove_all(ToolFolder(tool));
  spdlog::drop("Migration");
  spdlog::drop("Sanity Check");
}

void UpgradeTest::MakeArchive(int generation, const std::vector<std::string>& table_names) {
  testing_support::GenerateArchive(archive_.string(), prepared_db_.string(), kFolders);
  std::vector<std::string> files;
  // Generation 1 has no ".trq_data" at all, generations 1 and 2 have the table files, 2 and 3 the
  // journal folder, and 4 the versioned journal folder; generation 2, for example, gets the three
  // table files plus A.JRN and b.jrn.
  if (generation == 1) fs::remove_all(archive_ / ".trq_data");
  if (generation <= 2) files = table_names;
  if (generation == 2 || generation == 3) {
    // Only ".jrn" files of the folder itself belong to the store.
    files.push_back(".trq_data/jrndir/A.JRN");
    files.push_back(".trq_data/jrndir/b.jrn");
    // These two are written but kept out of `files`, so they get no store text and are not listed
    // in legacy_files_.
    WriteFile(archive_ / ".trq_data/jrndir/c.txt", "not a journal");
    WriteFile(archive_ / ".trq_data/jrndir/sub/d.jrn", "below the journal folder");
  }
  if (generation == 4) {
    files.push_back(".trq_data/.version_4.4/db_journal/0001.jrn");
    files.push_back(".trq_data/.version_4.4/db_journal/0002.jrn");
  }
  for (const std::string& file : files) WriteFile(archive_ / file, "legacy store " + file);
  legacy_files_ = files;
}

void UpgradeTest::MakeProjectArchive(int generation) {
  testing_support::GenerateArchive(archive_.string(), prepared_db_.string(), kFolders);
  std::vector<testing_support::LegacyTablePatient> table;
  std::vector<testing_support::LegacyPatientRow> patients;
  std::vector<testing_support::LegacyDirRow> dirs;
  for (int i = 0; i < kFolders; ++i) {
    const std::string name = testing_support::SyntheticFolderName(i);
    table.push_back(testing_support::MakeTablePatient(name, "Doe", "Jane", "19800102"));
    patients.push_back(testing_support::MakeLegacyPatient(i + 1, name, "Doe", "Jane", "1980-01-02"));
    dirs.push_back({i + 1, testing_support::LegacyDirPath(name.substr(0, 1) + ".KXM/" + name), 1});
  }
  legacy_files_.clear();
  if (generation == 1) fs::remove_all(archive_ / ".trq_data");
  if (generation <= 2) {
    testing_support::WriteLegacyPatientTable(archive_.string(), table);
    legacy_files_ = {"PATIENTS.cdx", "PATIENTS.DBF", "PATIENTS.fpt"};
  }
  // Generations 2 to 4 get one journal describing every folder; generation 2 has it beside the
  // table, and generation 4 has it in the versioned folder.
  if (generation >= 2) {
    const std::string journal = generation == 4 ? ".trq_data/.version_4.4/db_journal/0001.jrn"
                                                : ".trq_data/jrndir/0001.jrn";
    fs::create_directories((archive_ / journal).parent_path());
    testing_support::WriteLegacyJournal((archive_ / journal).string(), patients, dirs);
    legacy_files_.push_back(journal);
  }
  // Every listed file must now exist, so a writer that left one out fails the setup rather than a
  // later comparison.
  for (const std::string& file : legacy_files_) {
    if (!fs::exists(archive_ / file)) throw std::runtime_error("no legacy file " + file);
  }
}

Manifest UpgradeTest::TakeManifest(bool without_sanity_check) const {
  Manifest manifest;
  for (fs::recursive_directory_iterator it(archive_), end; it != end; ++it) {
    const std::string relative = fs::relative(it->path(), archive_).generic_string();
    // rfind at position 0 is a prefix test: ".sanity_check" and every path below it are skipped.
    if (without_sanity_check && relative.rfind(".sanity_check", 0) == 0) continue;
    // symlink_status keeps a link to a folder from counting as "<dir>".
    if (fs::is_directory(it->symlink_status())) {
      manifest[relative] = "<dir>";
    } else {
      const std::string bytes = testing_support::ReadFile(it->path());
      // Size and hash stand for the content; two manifests taken in one process compare equal when
      // the bytes are equal.
      manifest[relative] =
          std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
    }
  }
  return manifest;
}

fs::path UpgradeTest::ToolFolder(Tool tool) const {
  return fs::path(base::WideToUtf8(base::GetExeDir())) / ToolName(tool);
}

fs::path UpgradeTest::CommonAppData() const {
  std::wstring folder;
  if (!platform::GetSpecialFolderPath(platform::kCsidlCommonAppData, &folder)) {
    throw std::runtime_error("the machine has no common application-data folder");
  }
  return base::WideToUtf8(folder);
}

void UpgradeTest::InstallTool(Tool tool, const ToolSteps& steps) {
  const std::string name = ToolName(tool);
  // The recording steps come first, so the arguments and the working folder are on record even
  // when a later step fails or kills.
  ToolSteps all = {testing_support::RecordArgs(temp_.Utf8(name + "_args.txt")),
                   testing_support::RecordCwd(temp_.Utf8(name + "_cwd.txt"))};
  all.insert(all.end(), steps.begin(), steps.end());
  RemoveTool(tool);
  testing_support::InstallStandIn(ToolFolder(tool) / (name + ".exe"), all);
}

void UpgradeTest::InstallWorkingTools() {
  using namespace testing_support;
  const std::string output = kToolOutput;
  InstallTool(Tool::kTabulix, {MakeDir(output), WriteText(output + "/000001.jrn", "journal")});
  InstallTool(Tool::kJournal, {MakeDir(output), CopyOver(prepared_db_.string(), output + "/patient.db")});
}

void UpgradeTest::InstallJournalToolLeaving(BadDb db) {
  const fs::path file = temp_.path() / "bad" / "patient.db";
  fs::create_directories(file.parent_path());
  if (db == BadDb::kDamaged) {
    fs::copy_file(prepared_db_, file, fs::copy_options::overwrite_existing);
    testing_support::MiscountFreeBytes(file.string());
  } else {
    testing_support::WriteLegacyPatientDb(file.string(), {}, {});
  }
  const std::string output = testing_support::kToolOutput;
  InstallTool(Tool::kJournal, {testing_support::MakeDir(output),
                               testing_support::CopyOver(file.string(), output + "/patient.db")});
}

void UpgradeTest::RemoveTool(Tool tool) {
  fs::remove_all(ToolFolder(tool));
  fs::create_directories(ToolFolder(tool));
}

void UpgradeTest::InstallBackupTool(const ToolSteps& steps) {
  const fs::path tool = temp_.path() / "Lumaro" / "QoraDbBackup.exe";
  ToolSteps all = {testing_support::RecordArgs(temp_.Utf8("backup_args.txt"))};
  all.insert(all.end(), steps.begin(), steps.end());
  testing_support::InstallStandIn(tool, all);
  testing_support::SetMachineRegistryStrings(
      "SOFTWARE\\Classes\\Pellam\\Lumaro",
      {{"InstallDir", tool.parent_path().string()}, {"DbBackupTool", "QoraDbBackup.exe"}});
}

std::string UpgradeTest::BackupResultFile() const {
  return base::WideToUtf8(base::GetDbBackupResultFilePath());
}

void UpgradeTest::UseProjectTools() {
  for (Tool tool : {Tool::kTabulix, Tool::kJournal}) {
    RemoveTool(tool);
    // copy_file without overwrite succeeds here only because RemoveTool has just emptied the
    // folder.
    const fs::path built = fs::path(KESTREL_TOOLS_BIN_DIR) / ToolName(tool);
    for (fs::directory_iterator it(built), end; it != end; ++it) {
      fs::copy_file(it->path(), ToolFolder(tool) / it->path().filename());
    }
  }
}

std::string UpgradeTest::RecordedArgs(Tool tool) const {
  return testing_support::ReadFile(temp_.path() / (std::string(ToolName(tool)) + "_args.txt"));
}

std::string UpgradeTest::RecordedCwd(Tool tool) const {
  return testing_support::ReadFile(temp_.path() / (std::string(ToolName(tool)) + "_cwd.txt"));
}

bool UpgradeTest::RunCheck() { return Run(true); }

testing_support::ChildResult UpgradeTest::RunCheckInChild() {
  testing_support::ChildRun run;
  // The child gets the archive root as its only argument, the single argument that
  // upgrade_check_child requires.
  run.arguments = {KESTREL_UPGRADE_CHECK_CHILD, base::WideToUtf8(archive_root_)};
  return testing_support::RunChild(run);
}
bool UpgradeTest::RunUpgrade() { return Run(false); }

bool UpgradeTest::Run(bool check) {
  kes::UpgradeManager manager(archive_root_, 1);
  kes::UpgradeManagerTestPeer peer(manager);
  // collect ends the stdout capture and saves what the run left. It runs on the throwing path as
  // well, so a failed run still has its console text and report, and the capture does not stay
  // open.
  auto collect = [&] {
    output_ = testing::internal::GetCapturedStdout();
    error_code_ = manager.error_code();
    backup_dir_ = manager.backup_dir();
    report_ = ReadReport(peer.reporter()->report_path());
  };
  testing::internal::CaptureStdout();
  bool result = false;
  try {
    result = check ? manager.Check() : manager.Upgrade();
  } catch (...) {
    collect();
    throw;
  }
  collect();
  return result;
}

}  // namespace upgrade_testing
