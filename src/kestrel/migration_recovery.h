#pragma once

// A migration stopped before its end (a power cut, a killed process) leaves
// its legacy files in a marked backup folder, ".data\backup\<uuid>" of the
// archive root, some or all of them moved out of the archive, and perhaps
// half a conversion beside them. Before the archive's generation is read,
// the next migration puts that store back as it was, so that the run starts
// over on the whole store: the folders registered already are then reported
// as such, those in "Quarantine" are passed over, and the rest migrate.

#include <cstdint>
#include <string>
#include <vector>

#include "kestrel/migration_marker.h"

namespace kes {

// What the interrupted migrations that a run completes recorded.
struct InterruptedMigrations {
  // When the earliest of them began, in seconds since the epoch; 0 when
  // none was found or its mark does not say.
  int64_t started = 0;
  // The lowest highest-patient-id their marks record: every patient they
  // registered has a higher id. kNoPatientId when none was found or a mark
  // (an earlier version's) records none.
  int64_t highest_patient_id = kNoPatientId;
  // Their backup folders, still marked.
  std::vector<std::wstring> backup_dirs;
};

// For every marked backup folder of the archive, in listing order: each
// legacy file whose original is missing from the archive is moved back
// (never over a file that is there) and the conversion's output
// ("JrnFromTabulix", "DBFromJournal") is removed. Without `found`, each
// folder is then closed (CloseRecoveredBackupDirs). With it, the folders
// keep their marks and `found` receives what they recorded: the caller
// closes them once its own mark holds that, so that a run stopped in
// between still finds it.
//
// False, with an error line naming the folder, when a mark cannot be read
// or a file cannot be moved back; that folder keeps its mark. True at once
// when there is no backup folder.
bool RecoverInterruptedMigrations(const std::wstring& archive_root,
                                  InterruptedMigrations* found = nullptr);

// Each folder goes when nothing but its mark is left in it; one that still
// holds files loses its mark with a warn line.
void CloseRecoveredBackupDirs(const std::vector<std::wstring>& backup_dirs);

// Whether a backup folder of the archive carries the mark of a migration
// that did not end.
bool HasInterruptedMigration(const std::wstring& archive_root);

// Whether a marked backup folder of the archive names a process of this
// machine that still runs: a migration works on the archive, whatever its
// lock says.
bool HasRunningMigration(const std::wstring& archive_root);

}  // namespace kes
