#pragma once

// A generated generation-3 archive: bucket folders of patient folders and
// the "patient.db" that describes them, with a fixed mix of the outcomes a
// real archive shows. Used by the pipeline tests and the benchmark.

#include <functional>
#include <string>

#include "kestrel/support/legacy_patient_db.h"

namespace testing_support {

struct SyntheticArchive {
  int folders = 0;         // patient folders made
  int eligible = 0;        // would be created (status 0)
  int quarantined = 0;     // status 7: rows of different patients
  int empty = 0;           // status 2: only ignorable files
  int live_patients = 0;   // what the database's patient count gives
};

// Makes `folders` patient folders under `root` (created, with ".trq_data"
// for generation 3) and writes their database to `db_path`. Folder i is
// named by a letter and seven digits and lies in the bucket of its letter:
//   i % 100 == 3: no row, only Thumbs.db (empty);
//   i % 50 == 2:  two rows of different patients (collision);
//   i % 50 == 1:  two identical rows (duplicated, created);
//   i % 10 == 0:  no row, a "FILEDATA.TXT" of its own (created from it);
//   otherwise:    one row.
// Every folder but the empty ones holds an image; every third a photo.
SyntheticArchive GenerateArchive(const std::string& root, const std::string& db_path,
                                 int folders);

// The same archive with its rows written as the journal file
// ".trq_data/jrndir/patients.jrn" under `root` instead of a "patient.db":
// the store the ingest tool turns into that database. The rows are held in
// memory until the journal is written.
SyntheticArchive GenerateJournalArchive(const std::string& root, int folders);

// Receives the legacy rows of a generated archive as they are made.
struct LegacyRowSink {
  std::function<void(const LegacyPatientRow&)> patient;
  std::function<void(const LegacyDirRow&)> dir;
};

// The folders of GenerateArchive, their rows handed to `sink` (to be written
// as a database or as a journal).
SyntheticArchive GenerateArchiveFolders(const std::string& root, int folders,
                                        const LegacyRowSink& sink);

// A "FILEDATA.TXT" holding the three keys the table tool always writes.
std::string FileDataText(const std::string& numero, const std::string& nom,
                         const std::string& prenom);

// The name of folder i, e.g. "B0000001".
std::string SyntheticFolderName(int i);

}  // namespace testing_support
