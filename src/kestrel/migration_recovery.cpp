/*
 * Puts back the patient store of each migration that stopped before its end, then later retires
 * its backup folder. FindMarkedBackupDirs lists the marked folders under the archive's backup
 * root. RecoverBackupDir reads each folder's mark to get the files it moved out, their start time
 * and their highest patient id. It moves back each file whose original is missing, syncs the
 * folders that got one, and deletes the stale conversion output. RecoverInterruptedMigrations
 * merges what the marks recorded. CloseRecoveredBackupDirs runs only after recovery, either at
 * once or later by the caller, so that a folder keeps its mark until its record is safe elsewhere.
 */
#include "kestrel/migration_recovery.h"

#include <set>
#include <vector>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/log.h"
#include "base/path.h"
#include "kestrel/common.h"
#include "kestrel/dir_entries.h"
#include "kestrel/kill_point.h"
#include "kestrel/logging.h"
#include "kestrel/migration_marker.h"
#include "platform/file_swap.h"

namespace kes {

namespace {

const wchar_t kBackupFolder[] = L"backup";

std::string U8(const std::wstring& text) { return base::WideToUtf8(text); }

// The backup root is two fixed names below the archive root: the patient data folder, then
// "backup".
std::wstring BackupRoot(const std::wstring& archive_root) {
  return ResolveFixedName(ResolveFixedName(archive_root, kPatientDataFolder), kBackupFolder);
}

// The marked folders of the backup root, in listing order. False when the
// backup root exists but cannot be listed.
bool FindMarkedBackupDirs(const std::wstring& archive_root, std::vector<std::wstring>& dirs) {
  const std::wstring backup_root = BackupRoot(archive_root);
  // No backup root means no migration ever left a backup, so this is success with no folders.
  if (!base::PathExists(backup_root)) return true;
  std::vector<DirEntry> entries;
  std::string error;
  if (!ListDirEntries(backup_root, entries, &error)) {
    LOG_ERROR("Cannot look for interrupted migrations in {}: {}.", U8(backup_root), error);
    return false;
  }
  for (const DirEntry& entry : entries) {
    // Folders without a mark are left out, so recovery never touches an unmarked folder.
    if (entry.type == EntryType::kFolder && HasMigrationMarker(entry.path)) {
      dirs.push_back(entry.path);
    }
  }
  return true;
}

// The source's parent folder is made again first, since it may be gone. The && skips the move when
// that fails, so `error` holds the message of the step that failed.
bool MoveBack(const MarkedFile& file, const std::wstring& backup_dir) {
  const std::wstring target_dir = base::GetParentPath(file.source);
  std::string error;
  const bool moved =
      base::EnsureDirectories(target_dir, &error) &&
      base::MovePath(file.backup_path, file.source, &error);
  if (!moved) {
    LOG_ERROR("Failed to move {} back to {} from the backup folder {} of an interrupted "
              "migration: {}.",
              U8(file.backup_path), U8(file.source), U8(backup_dir), error);
    return false;
  }
  LOG_INFO("Moved {} back to {} from the backup folder {} of an interrupted migration.",
           U8(file.backup_path), U8(file.source), U8(backup_dir));
  return true;
}

// Every legacy file that left the archive goes back, unless its place has
// been taken meanwhile. The folders that received one reach the disk before
// the mark may go.
bool MoveBackMissingOriginals(const std::vector<MarkedFile>& files,
                              const std::wstring& backup_dir) {
  std::set<std::wstring> touched;
  for (const MarkedFile& file : files) {
    // A file whose backup copy is gone, or whose source place is taken, is skipped. Because of
    // this, a recovery that was itself stopped can run again. Files it already moved back no
    // longer exist in the backup, so they are passed over.
    if (!base::PathExists(file.backup_path) || base::PathExists(file.source)) continue;
    if (!MoveBack(file, backup_dir)) return false;
    // A set, so a folder that got several files back is synced once.
    touched.insert(base::GetParentPath(file.source));
    KES_KILL_POINT("recovery_moved");
  }
  // The sync comes after all moves. A failure returns false, so the caller neither merges nor
  // closes this folder and its mark stays.
  for (const std::wstring& dir : touched) {
    std::string error;
    if (!platform::SyncToDisk(U8(dir), &error)) {
      LOG_ERROR("Cannot put the files moved back into {} on the disk: {}.", U8(dir), error);
      return false;
    }
  }
  return true;
}

// The interrupted run's conversion output is made again by this run.
void RemoveConversionOutput(const std::wstring& backup_dir) {
  // A failed removal only warns. The output is made again by this run, and the folder is then kept
  // by CloseBackupDir, because it holds more than the mark.
  for (const std::wstring& name : {kJournalOutputFolder, kDbOutputFolder}) {
    const std::wstring output = ResolveFixedName(backup_dir, name);
    std::string error;
    if (base::PathExists(output) && !base::RemoveAll(output, &error)) {
      LOG_WARN("Remove {} of an interrupted migration failed: {}.", U8(output), error);
    }
  }
}

// True when the folder holds nothing but its mark.
bool HoldsOnlyTheMark(const std::wstring& backup_dir) {
  std::vector<DirEntry> entries;
  // A folder that cannot be listed counts as holding more, so it is kept. An empty folder passes
  // the loop and counts as holding only the mark.
  if (!ListDirEntries(backup_dir, entries, nullptr)) return false;
  for (const DirEntry& entry : entries) {
    if (entry.name != kMigrationMarkerName) return false;
  }
  return true;
}

void CloseBackupDir(const std::wstring& backup_dir) {
  std::string error;
  // Only a folder with nothing but its mark is deleted whole. Otherwise only the mark goes, so
  // later scans no longer find the folder, while its files stay.
  if (HoldsOnlyTheMark(backup_dir)) {
    if (base::RemoveAll(backup_dir, &error)) {
      LOG_INFO("Removed the backup folder {} of an interrupted migration.", U8(backup_dir));
    } else {
      LOG_WARN("Remove the backup folder {} of an interrupted migration failed: {}.",
               U8(backup_dir), error);
    }
    return;
  }
  if (!RemoveMigrationMarker(backup_dir, &error)) {
    LOG_WARN("Remove the mark of the backup folder {} failed: {}.", U8(backup_dir), error);
  }
  LOG_WARN("Kept the backup folder {} of an interrupted migration: the originals of the files "
           "it still holds are in the archive.",
           U8(backup_dir));
}

bool RecoverBackupDir(const std::wstring& archive_root, const std::wstring& backup_dir,
                      int64_t* started, int64_t* highest_patient_id) {
  LOG_INFO("Found the backup folder {} of an interrupted migration.", U8(backup_dir));
  std::vector<MarkedFile> files;
  std::string error;
  // The mark supplies the moved files and the two values the caller merges.
  if (!ReadMigrationMarker(archive_root, backup_dir, files, &error, started,
                           highest_patient_id)) {
    LOG_ERROR("Cannot read the mark of the backup folder {} of an interrupted migration: {}.",
              U8(backup_dir), error);
    return false;
  }
  // Files go back before the output is removed. A failed move returns at once, and the output
  // stays too.
  if (!MoveBackMissingOriginals(files, backup_dir)) return false;
  RemoveConversionOutput(backup_dir);
  return true;
}

}  // namespace

bool RecoverInterruptedMigrations(const std::wstring& archive_root, InterruptedMigrations* found) {
  TrackMethodLog track("kes::RecoverInterruptedMigrations");
  InterruptedMigrations recovered;
  std::vector<std::wstring> dirs;
  // A backup root that cannot be listed fails the whole recovery before any folder is touched.
  if (!FindMarkedBackupDirs(archive_root, dirs)) return false;
  bool every_mark_has_an_id = true;
  for (const std::wstring& dir : dirs) {
    int64_t started = 0;
    int64_t highest_patient_id = kNoPatientId;
    // The first folder that fails stops the loop with false. Nothing is closed then, so every
    // folder, including those already recovered, keeps its mark.
    if (!RecoverBackupDir(archive_root, dir, &started, &highest_patient_id)) return false;
    recovered.backup_dirs.push_back(dir);
    // The earliest nonzero start wins, and 0 means unknown. For starts 0, 500 and 300, the result
    // is 300.
    if (started != 0 && (recovered.started == 0 || started < recovered.started)) {
      recovered.started = started;
    }
    // The lowest recorded id is kept. For ids 40 and 25 the result is 25. One mark without an id
    // voids the result below, because that run's registrations could lie under any id.
    if (highest_patient_id == kNoPatientId) {
      every_mark_has_an_id = false;
    } else if (recovered.highest_patient_id == kNoPatientId ||
               highest_patient_id < recovered.highest_patient_id) {
      recovered.highest_patient_id = highest_patient_id;
    }
  }
  if (!every_mark_has_an_id) recovered.highest_patient_id = kNoPatientId;
  // With `found`, closing is left to the caller. Without it, the folders close here, after all of
  // them were recovered.
  if (found) {
    *found = recovered;
  } else {
    CloseRecoveredBackupDirs(recovered.backup_dirs);
  }
  return true;
}

void CloseRecoveredBackupDirs(const std::vector<std::wstring>& backup_dirs) {
  TrackMethodLog track("kes::CloseRecoveredBackupDirs");
  for (const std::wstring& dir : backup_dirs) CloseBackupDir(dir);
}

bool HasInterruptedMigration(const std::wstring& archive_root) {
  TrackMethodLog track("kes::HasInterruptedMigration");
  std::vector<std::wstring> dirs;
  // The listing result is ignored. On failure no folder was collected, so the answer is false.
  FindMarkedBackupDirs(archive_root, dirs);
  return !dirs.empty();
}

bool HasRunningMigration(const std::wstring& archive_root) {
  TrackMethodLog track("kes::HasRunningMigration");
  std::vector<std::wstring> dirs;
  FindMarkedBackupDirs(archive_root, dirs);
  for (const std::wstring& dir : dirs) {
    // The first folder whose mark names a live process answers true. The rest are not checked.
    if (MarkNamesRunningMigration(dir)) {
      LOG_ERROR("The backup folder {} belongs to a migration that is still running.", U8(dir));
      return true;
    }
  }
  return false;
}

}  // namespace kes
