#include "kestrel/sanity_check_recovery.h"

#include <vector>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/log.h"
#include "base/path.h"  // GetExtension
#include "base/string_util.h"
#include "kestrel/common.h"
#include "kestrel/dir_entries.h"
#include "kestrel/logging.h"

namespace kes {

namespace {

const wchar_t kSanityCheckFolder[] = L".sanity_check";
const wchar_t kBackupFolder[] = L"backup";

// A legacy file found in a backup folder of the sanity check.
struct LeftoverFile {
  std::wstring path;        // in the backup folder
  std::wstring name;
  std::wstring target_dir;  // the archive's folder it belongs in
  std::wstring original;    // its place there, once looked up
  bool moved_back = false;
};

bool IsTableFile(const std::wstring& name) {
  return base::AsciiIEquals(name, kPatientsDbf) || base::AsciiIEquals(name, kPatientsCdx) ||
         base::AsciiIEquals(name, kPatientsFpt);
}

bool IsJournalFile(const std::wstring& name) {
  return base::AsciiIEquals(base::GetExtension(name), L".jrn");
}

// The folder the archive's generation keeps its journal files in.
std::wstring JournalDir(const std::wstring& archive_root) {
  const std::wstring trq_data = ResolveFixedName(archive_root, kTrqDataFolder);
  const std::wstring version_dir = ResolveFixedName(trq_data, L".version_4.4");
  if (base::PathExists(version_dir)) return ResolveFixedName(version_dir, L"db_journal");
  return ResolveFixedName(trq_data, L"jrndir");
}

bool ListOrLog(const std::wstring& dir, const std::wstring& sanity_dir,
               std::vector<DirEntry>& entries) {
  std::string error;
  if (ListDirEntries(dir, entries, &error)) return true;
  LOG_ERROR("Cannot look through {} of the sanity check folder {} left by an earlier run: {}.",
            base::WideToUtf8(dir), base::WideToUtf8(sanity_dir), error);
  return false;
}

void LogUnreadable(const std::wstring& path, const std::wstring& sanity_dir) {
  LOG_ERROR("Cannot read {} in the sanity check folder {} left by an earlier run.",
            base::WideToUtf8(path), base::WideToUtf8(sanity_dir));
}

// Adds the legacy files directly in one backup folder; what a conversion
// wrote lies in subfolders and is passed over.
bool CollectFromBackupDir(const std::wstring& backup_dir, const std::wstring& sanity_dir,
                          const std::wstring& archive_root, std::vector<LeftoverFile>& files) {
  std::vector<DirEntry> entries;
  if (!ListOrLog(backup_dir, sanity_dir, entries)) return false;
  for (const DirEntry& entry : entries) {
    const bool table = IsTableFile(entry.name);
    if (!table && !IsJournalFile(entry.name)) continue;
    if (entry.type == EntryType::kUnknown) {
      LogUnreadable(entry.path, sanity_dir);
      return false;
    }
    if (entry.type != EntryType::kFile) continue;
    files.push_back({entry.path, entry.name, table ? archive_root : JournalDir(archive_root), L""});
  }
  return true;
}

bool CollectLeftovers(const std::wstring& sanity_dir, const std::wstring& archive_root,
                      std::vector<LeftoverFile>& files) {
  const std::wstring backup_root = ResolveFixedName(sanity_dir, kBackupFolder);
  if (!base::PathExists(backup_root)) return true;
  std::vector<DirEntry> backup_dirs;
  if (!ListOrLog(backup_root, sanity_dir, backup_dirs)) return false;
  for (const DirEntry& entry : backup_dirs) {
    if (entry.type == EntryType::kUnknown) {
      LogUnreadable(entry.path, sanity_dir);
      return false;
    }
    if (entry.type == EntryType::kFolder &&
        !CollectFromBackupDir(entry.path, sanity_dir, archive_root, files)) {
      return false;
    }
  }
  return true;
}

void LogMoveBackFailure(const LeftoverFile& file, const std::wstring& sanity_dir,
                        const std::string& error) {
  LOG_ERROR("Failed to move {} back to {} from the sanity check folder {} left by an earlier run: {}.",
            base::WideToUtf8(file.path), base::WideToUtf8(file.original), base::WideToUtf8(sanity_dir),
            error);
}

bool MoveBack(const LeftoverFile& file, const std::wstring& sanity_dir) {
  std::string error;
  if (!base::EnsureDirectories(file.target_dir, &error)) {
    LogMoveBackFailure(file, sanity_dir, error);
    return false;
  }
  if (!base::MovePath(file.path, file.original, &error)) {
    LogMoveBackFailure(file, sanity_dir, error);
    return false;
  }
  LOG_INFO("Moved {} back to {}.", base::WideToUtf8(file.path), base::WideToUtf8(file.original));
  return true;
}

// True when every leftover file has a byte-identical original; the others
// get a warn line each.
bool AllHaveSameOriginals(const std::vector<LeftoverFile>& files, const std::wstring& sanity_dir) {
  bool same = true;
  for (const LeftoverFile& file : files) {
    if (file.moved_back || base::HaveSameBytes(file.path, file.original)) continue;
    LOG_WARN("Kept the sanity check folder {} left by an earlier run: {} differs from {}.",
             base::WideToUtf8(sanity_dir), base::WideToUtf8(file.path), base::WideToUtf8(file.original));
    same = false;
  }
  return same;
}

}  // namespace

bool RecoverSanityCheckDir(const std::wstring& archive_root) {
  TrackMethodLog track("kes::RecoverSanityCheckDir");
  const std::wstring sanity_dir = ResolveFixedName(archive_root, kSanityCheckFolder);
  if (!base::PathExists(sanity_dir)) {
    LOG_DEBUG("No sanity check folder in {}.", base::WideToUtf8(archive_root));
    return true;
  }
  if (!base::IsDirectory(sanity_dir)) {
    LOG_ERROR("The sanity check folder {} is not a folder.", base::WideToUtf8(sanity_dir));
    return false;
  }

  std::vector<LeftoverFile> files;
  if (!CollectLeftovers(sanity_dir, archive_root, files)) return false;
  for (LeftoverFile& file : files) {
    // Looked up only now, so that a file moved back from an earlier backup
    // folder is found under the name it was given.
    file.original = ResolveFixedName(file.target_dir, file.name);
    if (base::PathExists(file.original)) continue;
    if (!MoveBack(file, sanity_dir)) return false;
    file.moved_back = true;
  }
  if (!AllHaveSameOriginals(files, sanity_dir)) return true;

  std::string error;
  if (!base::RemoveAll(sanity_dir, &error)) {
    LOG_WARN("Remove the sanity check folder {} failed: {}.", base::WideToUtf8(sanity_dir), error);
    return true;
  }
  LOG_INFO("Removed the sanity check folder {} left by an earlier run.", base::WideToUtf8(sanity_dir));
  return true;
}

}  // namespace kes
