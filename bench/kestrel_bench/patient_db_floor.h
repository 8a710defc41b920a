#pragma once

// The legacy-store part of the floor: the per-folder lookups the upgrade
// tool makes in "patient.db", on raw sqlite3 with the statement prepared
// once.

#include <string>

namespace kestrel_bench {

struct PatientDbLookups {
  long lookups = 0;
  long rows = 0;
  double seconds = 0;
};

// Opens `db_path` and looks up each patient folder below `root` (root,
// buckets, patient folders; hidden folders left out) by its stored path,
// reading every column of every row found. The folder list is made before
// the clock starts. Throws std::runtime_error on a failing SQLite call.
PatientDbLookups RunPatientDbLookups(const std::string& db_path, const std::string& root);

}  // namespace kestrel_bench
