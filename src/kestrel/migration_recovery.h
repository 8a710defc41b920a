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

namespace kes {

// For every marked backup folder of the archive, in listing order: each
// legacy file whose original is missing from the archive is moved back
// (never over a file that is there), the conversion's output
// ("JrnFromTabulix", "DBFromJournal") is removed, and the folder goes when
// nothing else is left in it; a folder that still holds files loses its
// mark with a warn line.
//
// False, with an error line naming the folder, when a mark cannot be read
// or a file cannot be moved back; that folder keeps its mark. True at once
// when there is no backup folder.
//
// `interrupted_since` (when given) receives when the earliest of the
// recovered runs began, in seconds since the epoch; 0 when none was found
// or its mark does not say.
bool RecoverInterruptedMigrations(const std::wstring& archive_root,
                                  int64_t* interrupted_since = nullptr);

// Whether a backup folder of the archive carries the mark of a migration
// that did not end.
bool HasInterruptedMigration(const std::wstring& archive_root);

// Whether a marked backup folder of the archive names a process of this
// machine that still runs: a migration works on the archive, whatever its
// lock says.
bool HasRunningMigration(const std::wstring& archive_root);

}  // namespace kes
