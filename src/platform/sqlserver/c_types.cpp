#include "platform/sqlserver/c_types.h"

#include <sqlucode.h>

namespace platform {
namespace sqlserver {

bool IsVariableLengthCType(SQLSMALLINT c_type) {
  return c_type == SQL_C_CHAR || c_type == SQL_C_WCHAR || c_type == SQL_C_BINARY;
}

size_t FixedCTypeSize(SQLSMALLINT c_type) {
  switch (c_type) {
    case SQL_C_SLONG:
    case SQL_C_LONG:
    case SQL_C_ULONG: return sizeof(SQLINTEGER);
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
    case SQL_C_USHORT: return sizeof(SQLSMALLINT);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return sizeof(SQLCHAR);
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT: return sizeof(SQLBIGINT);
    case SQL_C_DOUBLE: return sizeof(SQLDOUBLE);
    case SQL_C_FLOAT: return sizeof(SQLREAL);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: return sizeof(SQL_DATE_STRUCT);
    default: return 0;
  }
}

bool IsSupportedCType(SQLSMALLINT c_type) {
  return IsVariableLengthCType(c_type) || FixedCTypeSize(c_type) != 0;
}

size_t ElementStride(SQLSMALLINT c_type, SQLLEN buffer_length, SQLULEN bind_type) {
  if (bind_type > 0) return bind_type;
  if (IsVariableLengthCType(c_type)) return buffer_length > 0 ? static_cast<size_t>(buffer_length) : 0;
  return FixedCTypeSize(c_type);
}

size_t IndicatorStride(SQLULEN bind_type) { return bind_type > 0 ? bind_type : sizeof(SQLLEN); }

}  // namespace sqlserver
}  // namespace platform
