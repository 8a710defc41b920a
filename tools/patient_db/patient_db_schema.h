#pragma once

// The layout of the legacy "patient.db": a patient table and a folder
// table, the views "v$internal_patient" and "v$internal_ptdir" that the
// upgrade tool reads, and an index on the folder path. The journal-to-SQLite
// tool creates it, and so do the tests that build such a file directly.

#include <string>
#include <vector>

namespace patient_db {

// Creates both tables, the index and both views in an empty database.
extern const char kSchemaSql[];

// The columns of table "patient" in table order: pt_key, ctime, guid, vnum,
// the 22 texts the upgrade tool reads, and photo (a blob: the photo's file
// name in generation 4).
const std::vector<std::string>& PatientColumns();

// Table "ptdir" holds dir_key (its own key), pt_key, path (the folder, the
// archive root written "%AR%") and active (1 for an active folder).

}  // namespace patient_db
