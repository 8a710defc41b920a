// The legacy store's backup before the conversion and its restore after a
// failed preparation or a check.

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/log.h"
#include "base/path.h"
#include "base/uuid.h"
#include "kestrel/common.h"
#include "kestrel/dir_entries.h"
#include "kestrel/kill_point.h"
#include "kestrel/legacy_table_lock.h"
#include "kestrel/logging.h"
#include "kestrel/migration_marker.h"
#include "kestrel/upgrade_manager.h"
#include "platform/c4/progress_record.h"

namespace kes {

namespace {

const wchar_t kSanityCheckFolder[] = L".sanity_check";
const wchar_t kDataFolder[] = L".data";
const wchar_t kBackupFolder[] = L"backup";

std::string U8(const std::wstring& text) { return base::WideToUtf8(text); }

// The journal folder of a generation, each element found whatever its
// letter case.
std::wstring JournalDir(const std::wstring& archive_root, int generation) {
  const std::wstring trq_data = ResolveFixedName(archive_root, kTrqDataFolder);
  if (generation == kTrq8) {
    return ResolveFixedName(ResolveFixedName(trq_data, L".version_4.4"), L"db_journal");
  }
  return ResolveFixedName(trq_data, L"jrndir");
}

}  // namespace

bool UpgradeManager::BackupDatabase() {
  kes::TrackMethodLog trace("kes::UpgradeManager::BackupDatabase");
  if (!PrepareBackup()) return false;
  // Held until the last file has moved or been copied. A check shares the
  // lock, as tabulix's readers do: it waits for a tabulix change under way,
  // whose progress record is then gone unless the change was cut short, and
  // copies the table whole.
  LegacyTableLock table_lock;
  if (!legacy_table_.empty()) {
    std::string error;
    const bool locked = check_mode_ ? table_lock.LockShared(legacy_table_, &error)
                                    : table_lock.Lock(legacy_table_, &error);
    if (!locked) {
      LOG_ERROR("Failed to lock the legacy patient table {}: {}.", U8(legacy_table_), error);
      return false;
    }
  }
  if (!LegacyTableIsWhole()) return false;
  // A check only copies. A migration marks its backup folder before the
  // first file leaves the archive, so that a run stopped from here on is
  // found and completed by the next one.
  if (!check_mode_ && !MarkBackupDir()) return false;
  for (BackupAction& action : backup_actions_) {
    if (!action.Backup()) return false;
  }
  return true;
}

// A tabulix run cut short in the middle of a change leaves its progress
// record beside the table, and the table's files are then not to be copied
// as they stand: the next tabulix command on the table completes the change.
// Checked under the table's lock, which such a run held: a record found then
// is a change cut short, not one under way.
bool UpgradeManager::LegacyTableIsWhole() {
  kes::TrackMethodLog trace("kes::UpgradeManager::LegacyTableIsWhole");
  if (legacy_table_.empty() || !c4::HasPendingTableWork(U8(legacy_table_))) return true;
  LOG_ERROR(
      "The legacy patient table {} holds a change that a run of tabulix did not finish ({} beside "
      "it); run any tabulix command on the table to complete it, then run kestrel again.",
      U8(legacy_table_), c4::kProgressRecordName);
  return false;
}

bool UpgradeManager::MarkBackupDir() {
  kes::TrackMethodLog trace("kes::UpgradeManager::MarkBackupDir");
  std::vector<MarkedFile> files;
  for (const BackupAction& action : backup_actions_) {
    for (const auto& item : action.items()) files.push_back({item->source(), item->backup_path()});
  }
  std::string error;
  if (!WriteMigrationMarker(archive_root_, backup_dir_, files, &error, mark_patient_id_,
                            mark_started_)) {
    LOG_ERROR("Failed to mark the backup folder {} of this migration: {}.", U8(backup_dir_), error);
    return false;
  }
  KES_KILL_POINT("backup_marked");
  return true;
}

void UpgradeManager::UnmarkBackupDir() {
  kes::TrackMethodLog trace("kes::UpgradeManager::UnmarkBackupDir");
  std::string error;
  if (!RemoveMigrationMarker(backup_dir_, &error)) {
    // The next migration then takes this one for interrupted and runs it
    // again over the registered folders, which changes nothing.
    LOG_WARN("Remove the mark of the backup folder {} failed: {}.", U8(backup_dir_), error);
  }
}

bool UpgradeManager::PrepareBackup() {
  kes::TrackMethodLog trace("kes::UpgradeManager::PrepareBackup");
  backup_dir_ = CreateBackupDir();
  if (backup_dir_.empty()) return false;
  switch (trq_version_) {
    case kVrd:
      return PrepareBackupTabulix(archive_root_);
    case kTrq7InVrdFormat:
      return PrepareBackupTabulix(archive_root_) &&
             PrepareBackupJournal(JournalDir(archive_root_, trq_version_));
    case kTrq7:
    case kTrq8:
      return PrepareBackupJournal(JournalDir(archive_root_, trq_version_));
    default:
      LOG_ERROR("Can not backup with unknown trq version!");
      return false;
  }
}

std::wstring UpgradeManager::CreateBackupDir() {
  kes::TrackMethodLog trace("kes::UpgradeManager::CreateBackupDir");
  std::wstring parent;
  if (check_mode_) {
    // An earlier check's working folder was dealt with before the generation
    // was read: it is gone, or it was kept because it holds the only copy of
    // a legacy file, which this check must not remove either.
    sanity_check_dir_ = ResolveFixedName(archive_root_, kSanityCheckFolder);
    parent = base::JoinPath(sanity_check_dir_, kBackupFolder);
  } else {
    parent = ResolveFixedName(ResolveFixedName(archive_root_, kDataFolder), kBackupFolder);
  }
  const std::wstring folder = base::JoinPath(parent, base::GenerateUuidW());
  std::string error;
  if (base::EnsureDirectories(folder, &error)) return folder;
  LOG_ERROR("Failed to create backup dir. BackupDir: {}. Error: {}.", U8(folder), error);
  return L"";
}

bool UpgradeManager::PrepareBackupTabulix(const std::wstring& folder) {
  kes::TrackMethodLog trace("kes::UpgradeManager::PrepareBackupTabulix");
  LOG_INFO("Prepare backup tabulix from dir:{}", U8(folder));
  std::vector<std::wstring> files;
  for (const std::wstring& name : {kPatientsCdx, kPatientsDbf, kPatientsFpt}) {
    const std::wstring file = ResolveFixedName(folder, name);
    if (!base::PathExists(file)) return false;
    files.push_back(file);
  }
  // A check copies, so that the archive itself is never changed, under the
  // table's shared lock. A migration moves the table, which its writers must
  // not find half moved: it holds the table's lock while the files move.
  legacy_table_ = ResolveFixedName(folder, kPatientsDbf);
  BackupAction action(!check_mode_);
  for (const std::wstring& file : files) {
    action.AddItem(file, base::JoinPath(backup_dir_, LastPathElement(file)));
  }
  backup_actions_.push_back(std::move(action));
  return true;
}

bool UpgradeManager::PrepareBackupJournal(const std::wstring& folder) {
  kes::TrackMethodLog trace("kes::UpgradeManager::PrepareBackupJournal");
  LOG_INFO("Prepare backup journal from dir:{}", U8(folder));
  std::vector<std::wstring> files;
  if (!base::ListFiles(folder, L".jrn", false, files) || files.empty()) return false;
  BackupAction action(!check_mode_);
  for (const std::wstring& file : files) {
    action.AddItem(file, base::JoinPath(backup_dir_, LastPathElement(file)));
  }
  backup_actions_.push_back(std::move(action));
  return true;
}

bool UpgradeManager::RestoreDatabase() {
  kes::TrackMethodLog trace("kes::UpgradeManager::RestoreDatabase");
  if (!check_mode_) {
    bool restored = true;
    for (BackupAction& action : backup_actions_) {
      if (!action.Restore()) restored = false;
    }
    if (!restored) return false;
  }
  if (backup_dir_.empty() || !base::PathExists(backup_dir_)) return true;
  std::string error;
  if (!base::RemoveAll(backup_dir_, &error)) {
    LOG_WARN("Remove backup directory [{}] failed:{}", U8(backup_dir_), error);
  }
  if (check_mode_) {
    // The working folder goes with this check's backup, unless it still
    // holds what an earlier check left and the recovery kept.
    base::RemovePath(base::GetParentPath(backup_dir_));
    base::RemovePath(sanity_check_dir_);
  }
  return true;
}

}  // namespace kes
