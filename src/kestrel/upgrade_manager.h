#pragma once

// One whole run of the upgrade tool on one archive root: a migration
// (Upgrade) or a sanity check (Check), alone on the archive, whose lock it
// holds from before it first reads the archive to its end. It detects the
// legacy generation, connects the server side, backs up and converts the
// legacy store, wires and runs the migrator, and after a migration records
// the archive and backs up the server's database. It keeps one error code
// for the run, restores the legacy store when preparation fails, and
// always finishes the report.
//
// The methods live in four files: upgrade_manager.cpp (the run),
// backup_restore.cpp (the legacy store's backup and restore),
// legacy_conversion.cpp (the ingest tools) and after_migration.cpp (the
// migrated-archive list and the server database backup).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestrel/backup_action.h"
#include "kestrel/migration_recovery.h"
#include "platform/archive_lock.h"

namespace kes {

class UpgradeReporter;
class VandlePatientDbHandler;
class Migrator;
class HvServerPatientDbHandler;
class PatientCreator;
class QuarantineHandler;

// "Unknown version", "VRD", "TRQ7 in VRD format", "TRQ7", "TRQ8".
std::wstring GetTrqVersionText(int generation);

// The text centred in a line of dashes `width` wide, on the console.
void PrintCenteredTitle(const std::wstring& text, int width);

class UpgradeManager {
 public:
  UpgradeManager(const std::wstring& archive_root, int report_level);
  ~UpgradeManager();
  UpgradeManager(const UpgradeManager&) = delete;
  UpgradeManager& operator=(const UpgradeManager&) = delete;

  bool Upgrade();
  bool Check();

  int error_code() const { return error_code_; }
  // The text of the error code, with what the system said where it tells.
  std::string error_text() const;
  const std::wstring& backup_dir() const { return backup_dir_; }
  // The run's report file; empty before the run made its reporter.
  std::wstring report_path() const;

 private:
  friend class UpgradeManagerTestPeer;

  // The steps of a migration and of a check, run by RunGuarded.
  bool UpgradeSteps();
  bool CheckSteps();
  // Runs the steps and then CloseRun, also when an exception leaves the
  // steps; the exception then goes on to the caller. False when the steps
  // or the restore failed.
  bool RunGuarded(const std::function<bool()>& steps);
  // The end of every run: the legacy store back where it belongs (a check
  // always, a migration while its store is still restorable), the report
  // finished and the closing banner. False when a legacy file could not be
  // put back.
  bool CloseRun();
  void CloseLegacyDatabase();
  // Takes the archive lock, without waiting. When another run holds it,
  // sets the error code and starts the report, which then names no
  // generation: the archive is another run's and is not read.
  platform::ArchiveLockResult LockArchive();
  // Another run works on the archive: the error code, and the report
  // started without reading the archive.
  void RefuseBusyArchive();
  // Lets go of the archive lock. A check removes a lock file that reads
  // "check"; a migration one that it made when its preparation failed.
  void UnlockArchive();
  bool Prepare();
  // Rewrites the lock file to read "migration". False sets the lock's
  // failure.
  bool MarkLockFileAsMigration();
  // With the archive locked: what earlier runs left half-done is put right.
  // 0, or the error code that stops this run.
  int RecoverEarlierRuns();
  bool PrepareMigrator();
  // False with 8 when the migrator could not run, and with 14 when it ran
  // but a folder is unfinished or the report or the log lost a line.
  bool DoUpgrade();
  // Migration mode: the server name, the quarantine folder and the two
  // server handlers. False sets the error code.
  bool ConnectServerSide(std::shared_ptr<PatientCreator>& creator,
                         std::shared_ptr<QuarantineHandler>& quarantine_handler,
                         std::wstring& quarantine_dir);
  // What this run's mark records of the server's patient ids before its
  // first insert. False when the server's highest id cannot be read.
  bool ChooseMarkFloor(HvServerPatientDbHandler& server);

  // Legacy store backup and restore.
  bool BackupDatabase();
  bool PrepareBackup();
  std::wstring CreateBackupDir();
  bool PrepareBackupTabulix(const std::wstring& folder);
  bool PrepareBackupJournal(const std::wstring& folder);
  // False, with an error line naming the table, when a tabulix run cut
  // short left the legacy table half-changed.
  bool LegacyTableIsWhole();
  // The mark of a migration in progress in the backup folder: written
  // before the first legacy file moves, removed once the run has ended
  // well. False, with an error line, when it cannot be written.
  bool MarkBackupDir();
  void UnmarkBackupDir();
  // False when a file could not be put back. A check moved nothing out of
  // the archive: its restore only removes its working folder.
  bool RestoreDatabase();

  // Legacy store conversion through the ingest tools.
  std::wstring PrepareVandlePatientDb();
  std::wstring PrepareVandleJournalFile();
  std::wstring ConvertTabulixToJournal(const std::wstring& table_folder);
  std::wstring ConvertJournalToDb(const std::wstring& journal_folder);
  std::wstring GetTabulixIngestToolPath();
  std::wstring GetJournalIngestToolPath();
  // Whether the opened database, holding `patients` live patients, can
  // stand for the moved store: 0, or 6 (with an error line) when it holds
  // none of the store's patients while the archive shows there were some,
  // or 7 when it cannot be read.
  int ConvertedDbHoldsTheStore(int patients);
  // For a database without patients. Generations 1 and 2: false, with an
  // error line, when the moved table holds live rows, as when a table tool
  // that failed left an empty journal behind it.
  bool ConvertedDbHoldsTheTable();
  // Generations 3 and 4: 6, with an error line, when the database holds no
  // row at all while a bucket's patient folder with content has no
  // "FILEDATA.TXT", so that only the journal could name its patient; 7
  // when the database cannot be read.
  int ConvertedDbHoldsTheJournal();

  // After a successful migration.
  void AfterMigration();
  void WriteUpgradeHistory();
  void BackupQoraDB();

  int report_level_;
  std::shared_ptr<UpgradeReporter> reporter_;
  int error_code_ = 0;
  int trq_version_ = 0;
  std::wstring archive_root_;
  std::wstring backup_dir_;
  std::vector<BackupAction> backup_actions_;
  std::shared_ptr<VandlePatientDbHandler> vandle_db_handler_;
  std::shared_ptr<Migrator> migrator_;
  bool check_mode_ = false;
  // The check's working folder ".sanity_check", once the backup made it.
  std::wstring sanity_check_dir_;
  // The legacy patient table's data file; a migration holds its exclusive
  // lock while the table's files move.
  std::wstring legacy_table_;
  // Held from before the run's first look at the archive to its end.
  platform::ArchiveLock archive_lock_;
  // Why the lock could not be taken, when not for another run.
  std::string lock_failure_;
  // Set once a migration's preparation succeeded.
  bool lock_file_kept_ = false;
  // True until the migrator has handled the folders: up to then a failure
  // or an exception puts the legacy store back into the archive.
  bool store_restorable_ = true;
  // The quarantine folder when this run made it: a run that fails before
  // anything was migrated leaves no empty one behind.
  std::wstring made_quarantine_dir_;
  // What the interrupted migrations this run completes recorded; their
  // backup folders keep their marks until this run's walk is done.
  InterruptedMigrations interrupted_;
  // The server's highest patient id that this run's mark records, and the
  // start it records (0: now).
  int64_t mark_patient_id_ = kNoPatientId;
  int64_t mark_started_ = 0;
};

}  // namespace kes
