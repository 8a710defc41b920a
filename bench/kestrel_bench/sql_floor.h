#pragma once

// The SQL part of the migration's floor: the statements the migration runs
// for the folders of an archive, sent through one raw ODBC connection per
// database (no soci), each statement prepared once.

#include <string>

namespace kestrel_bench {

struct SqlFloorWork {
  int migrated = 0;     // a patient created
  int quarantined = 0;  // moved to quarantine: a history row only
  int other = 0;        // empty folders: the look-up only
};

struct SqlFloor {
  long statements = 0;
  double seconds = 0;
};

// On the fresh instance `instance` (made by the caller): every folder's
// registration look-up (SELECT COUNT(*) on patient_dir); for a migrated
// folder the patient id look-up (SELECT COUNT(*) on patient), the patient
// and patient_dir inserts in one transaction of "QORA", and its history
// insert in a transaction of "Migration"; for a quarantined folder its
// history insert. Throws std::runtime_error on a failed statement.
SqlFloor RunSqlFloor(const std::string& instance, const SqlFloorWork& work);

// The rows of table `table` in database `database` of `instance`.
int CountRows(const std::string& instance, const std::string& database,
              const std::string& table);

}  // namespace kestrel_bench
