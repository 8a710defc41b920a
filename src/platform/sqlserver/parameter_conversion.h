#pragma once

// Reading a bound parameter's value out of the application's buffers.

#include <sql.h>
#include <sqlext.h>

#include "platform/sqlserver/diagnostics.h"
#include "platform/sqlserver/value.h"

namespace platform {
namespace sqlserver {

// A parameter as SQLBindParameter described it.
struct ParameterBinding {
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLSMALLINT sql_type = SQL_VARCHAR;
  SQLPOINTER data = nullptr;
  SQLLEN buffer_length = 0;
  SQLLEN* indicator = nullptr;  // length or SQL_NULL_DATA / SQL_NTS; may be null
};

// The value of set `row` of a parameter array (row 0 for a single execution);
// `bind_type` is SQL_ATTR_PARAM_BIND_TYPE. Text arrives as UTF-8 (SQL_C_CHAR)
// or UTF-16 (SQL_C_WCHAR); timestamps are stored as FormatTimestamp writes
// them.
bool ReadParameter(const ParameterBinding& binding, SQLULEN row, SQLULEN bind_type, Value* value,
                   DiagRecord* error);

}  // namespace sqlserver
}  // namespace platform
