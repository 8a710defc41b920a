#include "platform/sqlserver/diagnostics.h"

namespace platform {
namespace sqlserver {

namespace {

const char kDriverPrefix[] = "[Kestrel][ODBC Driver 13 for SQL Server]";
const char kServerPrefix[] = "[Kestrel][ODBC Driver 13 for SQL Server][SQL Server]";

}  // namespace

DiagRecord DriverError(const std::string& sqlstate, const std::string& message) {
  DiagRecord record;
  record.sqlstate = sqlstate;
  record.message = kDriverPrefix + message;
  return record;
}

DiagRecord ServerError(const std::string& sqlstate, SQLINTEGER native_error, const std::string& message) {
  DiagRecord record;
  record.sqlstate = sqlstate;
  record.native_error = native_error;
  record.message = kServerPrefix + message;
  return record;
}

}  // namespace sqlserver
}  // namespace platform
