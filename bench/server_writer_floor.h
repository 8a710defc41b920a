#pragma once

// The floor of the server writer benchmark: the same two lookups and three
// inserts per patient, prepared once on raw ODBC handles through the
// unixODBC driver manager, with nothing in between.

#include <string>
#include <vector>

#include "database/patient.h"

namespace bench {

// What the writers store for one patient, worked out before the clock runs.
struct FloorPatient {
  database::Patient patient;
  std::wstring folder;        // rebased
  std::wstring patient_info;  // the history's JSON summary
};

// Runs the loop on the stand-in instance that WINHOST_ROOT names; the
// connection string is the writers' own. Returns the seconds taken, or a
// negative value after printing the ODBC error.
double RunOdbcFloor(const std::string& connection_string, const std::vector<FloorPatient>& patients,
                    int image_repo_id, const std::wstring& repo_uid);

}  // namespace bench
