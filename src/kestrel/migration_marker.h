#pragma once

// The mark of a migration in progress: a small file in the migration's
// backup folder, written before the first legacy file leaves the archive
// and removed only when the run has ended well (or when a restore brought
// every file back). A run that a power cut or a kill stops leaves it, and
// the next run finds there where every legacy file came from and where it
// went.
//
// The paths are stored relative to the archive root, so the mark still
// holds when the archive is reached under another name (a mapped drive and
// its network path).

#include <cstdint>
#include <string>
#include <vector>

namespace kes {

// "migration_in_progress.json"
extern const wchar_t kMigrationMarkerName[];

struct MarkedFile {
  std::wstring source;       // the legacy file's place in the archive
  std::wstring backup_path;  // its place in the backup folder
};

// A mark that records no highest patient id (an earlier version's).
constexpr int64_t kNoPatientId = -1;

// Writes the mark into `backup_dir` so that it survives a power cut: the
// file reaches the disk whole under its name, and so do the folders up to
// the archive root. The mark holds when the migration began (`started`,
// seconds since the epoch; 0 for now), names the process that writes it
// (this machine, its id and creation time) and, unless it is kNoPatientId,
// holds the server's highest patient id before the migration's first
// insert: every patient the migration registers has a higher id. Never
// replaces an existing mark. False with `error` set when it could not be
// made.
bool WriteMigrationMarker(const std::wstring& archive_root, const std::wstring& backup_dir,
                          const std::vector<MarkedFile>& files, std::string* error,
                          int64_t highest_patient_id = kNoPatientId, int64_t started = 0);

// The mark's files, their paths made whole on `archive_root`, (when
// `started` is given) when the migration began in seconds since the epoch,
// 0 for a mark that does not say, and (when `highest_patient_id` is given)
// the server's highest patient id it records, kNoPatientId for a mark that
// records none. False with `error` set when the mark cannot be read, is
// not one of ours, or names a path outside the archive root or a backup
// place outside `backup_dir`.
bool ReadMigrationMarker(const std::wstring& archive_root, const std::wstring& backup_dir,
                         std::vector<MarkedFile>& files, std::string* error,
                         int64_t* started = nullptr, int64_t* highest_patient_id = nullptr);

bool HasMigrationMarker(const std::wstring& backup_dir);

// Whether the mark in `backup_dir` names a process of this machine that
// still runs: its migration is running, not interrupted. A mark that
// cannot be read, of another machine, or without the process (an earlier
// version's) does not.
bool MarkNamesRunningMigration(const std::wstring& backup_dir);

// Removes the mark and puts the removal on the disk. A missing mark is
// success.
bool RemoveMigrationMarker(const std::wstring& backup_dir, std::string* error);

}  // namespace kes
