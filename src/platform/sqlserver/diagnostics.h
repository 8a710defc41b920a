#pragma once

// Diagnostic records of an ODBC handle, in the form SQLGetDiagRec returns
// them, with messages prefixed as SQL Server's driver prefixes its own.

#include <sql.h>

#include <string>
#include <vector>

namespace platform {
namespace sqlserver {

struct DiagRecord {
  std::string sqlstate;  // five characters
  SQLINTEGER native_error = 0;
  std::string message;            // UTF-8, prefixed
  SQLLEN row_number = -1;         // SQL_NO_ROW_NUMBER
  SQLINTEGER column_number = -1;  // SQL_NO_COLUMN_NUMBER
};

// A record raised by the driver itself, such as an unsupported C type.
DiagRecord DriverError(const std::string& sqlstate, const std::string& message);
// A record that SQL Server would raise: a refused login, a missing object.
DiagRecord ServerError(const std::string& sqlstate, SQLINTEGER native_error, const std::string& message);

class Diagnostics {
 public:
  void Clear() { records_.clear(); }
  void Add(const DiagRecord& record) { records_.push_back(record); }
  const std::vector<DiagRecord>& records() const { return records_; }

  // Adds `record` and answers SQL_ERROR, the common way out of a failed call.
  SQLRETURN Fail(const DiagRecord& record) {
    Add(record);
    return SQL_ERROR;
  }

 private:
  std::vector<DiagRecord> records_;
};

}  // namespace sqlserver
}  // namespace platform
