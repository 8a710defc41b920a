#pragma once

// Texts and levels of the per-run report.

#include <string>

#include <spdlog/common.h>

#include "database/patient.h"

namespace kes {

// The text of the upgrade manager's error code; "Unknown error!" for codes
// without one. `reason` is the system's word on a failure whose text
// carries it (the archive lock's).
std::string GetUpgradeErrorText(int code, const std::string& reason = "");

// The level of a folder's report line: debug for 0, warn for 1, 2 and 10,
// error for every other status.
spdlog::level::level_enum GetReportLogLevel(int status);

// "{LastName: ..., FirstName: ..., BirthDate: YYYY-MM-DD, PatientID: ...}",
// or empty for a null pointer.
std::string PatientToReportText(const database::Patient* patient);

}  // namespace kes
