#pragma once

// Writing a result value into an application's buffer as the C type it
// asked for.

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "platform/sqlserver/diagnostics.h"
#include "platform/sqlserver/value.h"

namespace platform {
namespace sqlserver {

// A non-NULL value in the application's form: the bytes of the C type; for
// SQL_C_CHAR (UTF-8) and SQL_C_WCHAR (UTF-16) the characters without their
// terminator, which `terminator` gives the size of.
struct CValue {
  std::string bytes;
  size_t terminator = 0;
  bool variable_length = false;
};

// `c_type` is a supported type other than SQL_C_DEFAULT.
bool ConvertColumnValue(const Value& value, SQLSMALLINT c_type, CValue* out, DiagRecord* error);

struct CopyResult {
  size_t consumed = 0;     // bytes of `value.bytes` written
  bool truncated = false;  // part of the value did not fit
};

// Copies `value` from byte `offset` on (SQLGetData goes on where its last
// call stopped) into `target`, terminating character data and never cutting
// a surrogate pair or a UTF-8 sequence in two; `*length` (when not null) gets
// the length left before the copy. Fixed-size values ignore `buffer_length`,
// as ODBC says.
CopyResult CopyToBuffer(const CValue& value, size_t offset, void* target, SQLLEN buffer_length,
                        SQLLEN* length);

}  // namespace sqlserver
}  // namespace platform
