#include "kestrel/upgrade_manager.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/log.h"
#include "base/path.h"
#include "base/product_util.h"
#include "config/qora_config.h"
#include "kestrel/archive_rules.h"
#include "kestrel/check_report.h"
#include "kestrel/common.h"
#include "kestrel/console_line.h"
#include "kestrel/dir_entries.h"
#include "kestrel/hvs_db_handler.h"
#include "kestrel/kill_point.h"
#include "kestrel/logging.h"
#include "kestrel/migration_recovery.h"
#include "kestrel/migrator.h"
#include "kestrel/quarantine.h"
#include "kestrel/report_texts.h"
#include "kestrel/sanity_check.h"
#include "kestrel/sanity_check_recovery.h"
#include "kestrel/upgrade_reporter.h"
#include "kestrel/vandle_db_handler.h"

namespace kes {

namespace {

constexpr int kBannerWidth = 120;
// The error code of a run that an exception stopped; it has no text of its
// own and reads "Unknown error!" in the report; it stays clear of the codes
// the run's steps set.
constexpr int kUnexpectedErrorCode = 12;
// A check on an archive whose migration was stopped before its end.
constexpr int kInterruptedMigrationCode = 11;
// Another run holds the archive lock.
constexpr int kArchiveBusyCode = 13;
// The archive lock's file in the archive root; the walk passes over it, as
// over every root-level name that begins with a dot.
const wchar_t kArchiveLockFile[] = L".kestrel.lock";
// What the lock file holds: a check's file, which the check that holds the
// lock at its end removes, whoever made it; a migration's, which stays. An
// empty file is an earlier version's migration's.
const char kCheckLockText[] = "check";
const char kMigrationLockText[] = "migration";
// A migration that could not record every patient folder, or whose folders
// the server or the machine failed: it ends as a killed run does, for the
// next run to complete.
constexpr int kUnfinishedMigrationCode = 14;
// The archive lock could not be taken, though no other run holds it.
constexpr int kArchiveLockFailedCode = 15;

std::string U8(const std::wstring& text) { return base::WideToUtf8(text); }

}  // namespace

std::wstring GetTrqVersionText(int generation) {
  kes::TrackMethodLog trace("kes::GetTrqVersionText");
  switch (generation) {
    case kVrd:
      return L"VRD";
    case kTrq7InVrdFormat:
      return L"TRQ7 in VRD format";
    case kTrq7:
      return L"TRQ7";
    case kTrq8:
      return L"TRQ8";
    default:
      return L"Unknown version";
  }
}

void PrintCenteredTitle(const std::wstring& text, int width) {
  kes::TrackMethodLog trace("kes::PrintCenteredTitle");
  const int dashes = std::max(0, width - static_cast<int>(text.size()));
  std::cout << std::string(dashes / 2, '-') << U8(text) << std::string(dashes - dashes / 2, '-');
  EndConsoleLine();
}

UpgradeManager::UpgradeManager(const std::wstring& archive_root, int report_level)
    : report_level_(report_level), archive_root_(archive_root) {}

// The migrator and the legacy database handler go first, so that the
// database connection closes before anything else is released.
UpgradeManager::~UpgradeManager() {
  migrator_.reset();
  vandle_db_handler_.reset();
}

std::string UpgradeManager::error_text() const {
  return GetUpgradeErrorText(error_code_, lock_failure_);
}

std::wstring UpgradeManager::report_path() const {
  return reporter_ ? reporter_->report_path() : std::wstring();
}

bool UpgradeManager::Upgrade() {
  kes::TrackMethodLog trace("kes::UpgradeManager::Upgrade");
  reporter_ = std::make_shared<UpgradeReporter>(report_level_);
  return RunGuarded([this] { return UpgradeSteps(); });
}

bool UpgradeManager::Check() {
  kes::TrackMethodLog trace("kes::UpgradeManager::Check");
  check_mode_ = true;
  reporter_ = std::make_shared<CheckReport>(report_level_);
  return RunGuarded([this] { return CheckSteps(); });
}

bool UpgradeManager::UpgradeSteps() {
  kes::TrackMethodLog trace("kes::UpgradeManager::UpgradeSteps");
  PrintCenteredTitle(L"Prepare for migration", kBannerWidth);
  if (!Prepare()) {
    LOG_ERROR("Prepare failed, {}", error_text());
    return false;
  }
  // The migration changes the archive from here on; its lock file stays
  // for the runs after it.
  lock_file_kept_ = true;
  PrintCenteredTitle(L"Start migration", kBannerWidth);
  if (!DoUpgrade()) {
    LOG_ERROR("Migrate failed, {}", error_text());
    return false;
  }
  KES_KILL_POINT("migration_run");
  AfterMigration();
  UnmarkBackupDir();
  return true;
}

bool UpgradeManager::CheckSteps() {
  kes::TrackMethodLog trace("kes::UpgradeManager::CheckSteps");
  PrintCenteredTitle(L"Prepare for sanity check", kBannerWidth);
  if (!Prepare()) {
    LOG_ERROR("Check failed, {}", error_text());
    return false;
  }
  PrintCenteredTitle(L"Sanity check start", kBannerWidth);
  if (!migrator_->Run()) {
    error_code_ = 10;
    return false;
  }
  return true;
}

// An exception is not swallowed here: the report and the legacy store are
// dealt with, and the caller, which knows how the program ends, gets it.
bool UpgradeManager::RunGuarded(const std::function<bool()>& steps) {
  kes::TrackMethodLog trace("kes::UpgradeManager::RunGuarded");
  bool succeeded = false;
  try {
    succeeded = steps();
  } catch (...) {
    if (error_code_ == 0) error_code_ = kUnexpectedErrorCode;
    CloseRun();
    UnlockArchive();
    throw;
  }
  const bool restored = CloseRun();
  UnlockArchive();
  return succeeded && restored;
}

bool UpgradeManager::CloseRun() {
  kes::TrackMethodLog trace("kes::UpgradeManager::CloseRun");
  bool restored = true;
  if (check_mode_ || store_restorable_) {
    CloseLegacyDatabase();
    try {
      restored = RestoreDatabase();
    } catch (const std::exception& e) {
      LOG_ERROR("Restore of the legacy database failed: {}.", e.what());
      restored = false;
    }
    // Only an empty folder goes.
    if (!made_quarantine_dir_.empty()) base::RemovePath(made_quarantine_dir_);
  }
  if (!restored) {
    LOG_ERROR("Legacy database files remain in {}.", U8(backup_dir_));
    reporter_->SetLegacyFilesLeftIn(backup_dir_);
  }
  reporter_->Finish(error_code_, lock_failure_);
  // The banner stands on a line of its own after whatever the run printed
  // last: the walk's progress line or the report's path.
  EndConsoleLine();
  PrintCenteredTitle(check_mode_ ? L"Sanity check complete!" : L"Migration complete!",
                     kBannerWidth);
  return restored;
}

// "patient.db" lies in the backup folder: it is closed before that folder
// is restored and removed.
void UpgradeManager::CloseLegacyDatabase() {
  kes::TrackMethodLog trace("kes::UpgradeManager::CloseLegacyDatabase");
  migrator_.reset();
  if (vandle_db_handler_) vandle_db_handler_->Close();
}

platform::ArchiveLockResult UpgradeManager::LockArchive() {
  kes::TrackMethodLog trace("kes::UpgradeManager::LockArchive");
  const std::string path = U8(base::JoinPath(archive_root_, kArchiveLockFile));
  std::string error;
  // Where a test build holds a run that made the file and is about to lock it.
  platform::SetArchiveLockOpenedHook([] { KES_KILL_POINT("lock_file_opened"); });
  const platform::ArchiveLockResult result = archive_lock_.TryLock(path, &error, kCheckLockText);
  platform::SetArchiveLockOpenedHook(nullptr);
  switch (result) {
    case platform::ArchiveLockResult::kLocked:
      LOG_INFO("Archive locked: {}.", path);
      break;
    case platform::ArchiveLockResult::kHeld:
      LOG_ERROR("The archive {} is locked by another run ({}).", U8(archive_root_), path);
      RefuseBusyArchive();
      break;
    case platform::ArchiveLockResult::kFailed:
      LOG_ERROR("Failed to lock the archive {}: {}.", U8(archive_root_), error);
      lock_failure_ = error;
      break;
  }
  return result;
}

void UpgradeManager::RefuseBusyArchive() {
  kes::TrackMethodLog trace("kes::UpgradeManager::RefuseBusyArchive");
  error_code_ = kArchiveBusyCode;
  if (reporter_) reporter_->SetArchiveInfo(archive_root_, GetTrqVersionText(kUnknownVersion));
}

void UpgradeManager::UnlockArchive() {
  kes::TrackMethodLog trace("kes::UpgradeManager::UnlockArchive");
  const bool remove = check_mode_ ? archive_lock_.Contents() == kCheckLockText
                                  : archive_lock_.created() && !lock_file_kept_;
  archive_lock_.Release(remove);
}

bool UpgradeManager::Prepare() {
  kes::TrackMethodLog trace("kes::UpgradeManager::Prepare");
  const platform::ArchiveLockResult lock = LockArchive();
  if (lock == platform::ArchiveLockResult::kHeld) return false;
  // Without the lock nothing is changed; the generation is still read, so
  // that the run tells a folder that is no archive at all from an archive
  // it may not lock.
  const bool locked = lock == platform::ArchiveLockResult::kLocked;
  // The lock file of a running migration may have been removed by hand;
  // its mark still names it.
  if (locked && HasRunningMigration(archive_root_)) {
    RefuseBusyArchive();
    return false;
  }
  if (locked && !check_mode_ && !MarkLockFileAsMigration()) {
    error_code_ = kArchiveLockFailedCode;
    if (reporter_) reporter_->SetArchiveInfo(archive_root_, GetTrqVersionText(kUnknownVersion));
    return false;
  }
  const int recovery_code = locked ? RecoverEarlierRuns() : 0;
  trq_version_ = GetTrqVersion(archive_root_);
  LOG_INFO("Archive root:{}, TRQ version:{}", U8(archive_root_), trq_version_);
  if (reporter_) reporter_->SetArchiveInfo(archive_root_, GetTrqVersionText(trq_version_));
  if (recovery_code != 0) {
    error_code_ = recovery_code;
    return false;
  }
  if (trq_version_ == kUnknownVersion) {
    error_code_ = 1;
    return false;
  }
  if (!locked) {
    error_code_ = kArchiveLockFailedCode;
    return false;
  }
  return PrepareMigrator();
}

// Before a migration's first change: no check removes the file from here
// on.
bool UpgradeManager::MarkLockFileAsMigration() {
  kes::TrackMethodLog trace("kes::UpgradeManager::MarkLockFileAsMigration");
  if (archive_lock_.Rewrite(kMigrationLockText, &lock_failure_)) return true;
  LOG_ERROR("Failed to mark the lock file of {} as a migration's: {}.", U8(archive_root_),
            lock_failure_);
  return false;
}

// A check stopped half-way may have left its working folder, and an older
// tool's check the legacy files in it; a migration stopped half-way its
// marked backup folder. The legacy files go back before the generation is
// read from the files in place. A check leaves an interrupted migration to
// the migration, which alone can complete it.
int UpgradeManager::RecoverEarlierRuns() {
  kes::TrackMethodLog trace("kes::UpgradeManager::RecoverEarlierRuns");
  if (check_mode_ && HasInterruptedMigration(archive_root_)) return kInterruptedMigrationCode;
  const bool recovered = RecoverSanityCheckDir(archive_root_) &&
                         (check_mode_ || RecoverInterruptedMigrations(archive_root_, &interrupted_));
  return recovered ? 0 : 5;
}

bool UpgradeManager::ConnectServerSide(std::shared_ptr<PatientCreator>& creator,
                                       std::shared_ptr<QuarantineHandler>& quarantine_handler,
                                       std::wstring& quarantine_dir) {
  kes::TrackMethodLog trace("kes::UpgradeManager::ConnectServerSide");
  const std::string server_name = config::QoraConfigFile::Instance()->dbServerName;
  LOG_INFO("qora db server name:{}", server_name);
  if (server_name.empty()) {
    error_code_ = 2;
    return false;
  }
  const bool had_quarantine_dir =
      GetEntryType(ResolveFixedName(archive_root_, L"Quarantine")) == EntryType::kFolder;
  quarantine_dir = base::GetQuarantineDir(archive_root_);
  if (quarantine_dir.empty()) {
    LOG_ERROR("Failed to create quarantine folder in {}.", U8(archive_root_));
    error_code_ = 9;
    return false;
  }
  if (!had_quarantine_dir) made_quarantine_dir_ = quarantine_dir;
  std::shared_ptr<HvServerPatientDbHandler> server;
  try {
    server = std::make_shared<HvServerPatientDbHandler>(server_name, archive_root_);
  } catch (const std::exception& e) {
    LOG_ERROR("{}", e.what());
    error_code_ = 3;
    return false;
  }
  creator = server;
  if (!ChooseMarkFloor(*server)) {
    error_code_ = 3;
    return false;
  }
  try {
    quarantine_handler = std::make_shared<Quarantine>(server_name, archive_root_);
  } catch (const std::exception&) {
    error_code_ = 4;  // the handler has logged its cause
    return false;
  }
  return true;
}

// A run that completes interrupted ones keeps what they recorded, so that
// a stop of this run loses none of their patients. Their ids may lie above
// the server's highest now: a server restored from an older backup since
// hands out the same ids again, to this run's patients.
bool UpgradeManager::ChooseMarkFloor(HvServerPatientDbHandler& server) {
  kes::TrackMethodLog trace("kes::UpgradeManager::ChooseMarkFloor");
  int64_t highest = 0;
  if (!server.GetHighestPatientId(highest)) return false;
  mark_patient_id_ = highest;
  if (interrupted_.backup_dirs.empty()) return true;
  if (interrupted_.highest_patient_id == kNoPatientId) {
    // An earlier version's mark tells its patients by the time its run
    // began: this run's mark keeps that time, and no id that would hide
    // them.
    mark_patient_id_ = kNoPatientId;
    mark_started_ = interrupted_.started;
  } else {
    mark_patient_id_ = std::min(highest, interrupted_.highest_patient_id);
  }
  return true;
}

bool UpgradeManager::PrepareMigrator() {
  kes::TrackMethodLog trace("kes::UpgradeManager::PrepareMigrator");
  std::shared_ptr<PatientCreator> creator;
  std::shared_ptr<QuarantineHandler> quarantine_handler;
  std::wstring quarantine_dir;
  if (check_mode_) {
    // A check registers nothing and moves nothing: the default handlers
    // only log.
    creator = std::make_shared<PatientCreator>();
    quarantine_handler = std::make_shared<QuarantineHandler>();
  } else if (!ConnectServerSide(creator, quarantine_handler, quarantine_dir)) {
    return false;
  }

  if (!BackupDatabase()) {
    error_code_ = 5;
    return false;
  }
  LOG_INFO("Legacy database is backup to {}", U8(backup_dir_));

  const std::wstring db_path = PrepareVandlePatientDb();
  LOG_INFO("SQLite database is generated to :{}", U8(db_path));
  if (!base::PathExists(db_path)) {
    error_code_ = 6;
    return false;
  }
  vandle_db_handler_ = std::make_shared<VandlePatientDbHandler>(U8(db_path), U8(archive_root_));
  int patients = 0;
  if (!vandle_db_handler_->Open() || !vandle_db_handler_->GetPatientTotalNumber(patients)) {
    error_code_ = 7;
    return false;
  }
  const int store_error = ConvertedDbHoldsTheStore(patients);
  if (store_error != 0) {
    error_code_ = store_error;
    return false;
  }

  const int data_type =
      trq_version_ == kVrd || trq_version_ == kTrq7InVrdFormat ? FileData : Journal;
  reporter_->patients_in_existing_database = patients;
  if (check_mode_) {
    migrator_ = std::make_shared<SanityCheck>(archive_root_, quarantine_dir, data_type);
  } else {
    migrator_ = std::make_shared<Migrator>(archive_root_, quarantine_dir, data_type);
  }
  migrator_->SetCreator(creator);
  migrator_->SetValidator(vandle_db_handler_);
  migrator_->SetQuarantineHandler(quarantine_handler);
  migrator_->SetReporter(reporter_);
  if (!interrupted_.backup_dirs.empty()) {
    migrator_->SetInterruptedRun(interrupted_.started, mark_patient_id_);
  }
  return true;
}

bool UpgradeManager::DoUpgrade() {
  kes::TrackMethodLog trace("kes::UpgradeManager::DoUpgrade");
  if (!migrator_->Run()) {
    error_code_ = 8;
    return false;
  }
  // Patients are registered from here on: the legacy store stays in the
  // backup folder whatever happens next.
  store_restorable_ = false;
  // This run's mark now stands for the runs it completed.
  CloseRecoveredBackupDirs(interrupted_.backup_dirs);
  interrupted_.backup_dirs.clear();
  if (migrator_->unfinished_folders() == 0 && reporter_->written_whole() && !LogWriteFailed()) {
    return true;
  }
  // The mark stays on the backup folder, so that the next run completes
  // this one as it completes a killed one.
  error_code_ = kUnfinishedMigrationCode;
  return false;
}

}  // namespace kes
