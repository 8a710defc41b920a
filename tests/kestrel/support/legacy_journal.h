#pragma once

// Writes journal files, the legacy patient store of archive generations 3
// and 4 (format in tools/README.md), from the same rows the "patient.db"
// builder takes: the journal-to-SQLite tool turns such a file into the
// database that WriteLegacyPatientDb writes directly.

#include <string>
#include <vector>

#include "journal/journal_record.h"
#include "kestrel/support/legacy_patient_db.h"

namespace testing_support {

// One "patient" record per patient row (a NULL column is left out, photo
// included), then one "ptdir" record per folder row.
std::vector<journal::Record> LegacyJournalRecords(const std::vector<LegacyPatientRow>& patients,
                                                  const std::vector<LegacyDirRow>& dirs);

// Writes those records to `path` (a ".jrn" file; its folder must exist),
// replacing a file there. Throws std::runtime_error on failure.
void WriteLegacyJournal(const std::string& path, const std::vector<LegacyPatientRow>& patients,
                        const std::vector<LegacyDirRow>& dirs);

}  // namespace testing_support
