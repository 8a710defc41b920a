#pragma once

// SQLite's failures told as SQL Server tells the same failures: the SQLSTATE,
// native error number and message an ODBC application expects.

#include <string>

#include "platform/sqlserver/diagnostics.h"

namespace platform {
namespace sqlserver {

// `extended_code` is SQLite's extended result code, `message` its text.
DiagRecord TranslateSqliteError(int extended_code, const std::string& message);

}  // namespace sqlserver
}  // namespace platform
