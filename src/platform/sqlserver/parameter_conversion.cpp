#include "platform/sqlserver/parameter_conversion.h"

#include <sqlucode.h>

#include <cstring>
#include <string>

#include "platform/sqlserver/c_types.h"
#include "platform/sqlserver/datetime_text.h"
#include "platform/sqlserver/utf16.h"

namespace platform {
namespace sqlserver {

namespace {

template <typename T>
T Load(const char* data) {
  T value;
  std::memcpy(&value, data, sizeof(T));
  return value;
}

// The byte length of a character buffer whose indicator says SQL_NTS.
size_t TerminatedLength(const char* data, SQLLEN buffer_length, size_t unit) {
  const size_t limit = buffer_length > 0 ? static_cast<size_t>(buffer_length) / unit * unit : SIZE_MAX;
  size_t length = 0;
  while (length + unit <= limit) {
    bool zero = true;
    for (size_t i = 0; i < unit; ++i) zero = zero && data[length + i] == 0;
    if (zero) break;
    length += unit;
  }
  return length;
}

bool ReadText(const char* data, SQLLEN length, const ParameterBinding& binding, Value* value,
              DiagRecord* error) {
  const size_t unit = binding.c_type == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 1;
  size_t bytes = 0;
  if (length == SQL_NTS) {
    bytes = TerminatedLength(data, binding.buffer_length, unit);
  } else if (length >= 0) {
    bytes = static_cast<size_t>(length);
  } else {
    *error = DriverError("HY090", "Invalid string or buffer length.");
    return false;
  }
  if (binding.c_type == SQL_C_BINARY) {
    *value = Value::Blob(std::string(data, bytes));
  } else if (binding.c_type == SQL_C_WCHAR) {
    std::u16string text(bytes / unit, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = Load<SQLWCHAR>(data + i * unit);
    *value = Value::Text(Utf16ToUtf8(text));
  } else {
    // Narrow text is taken as UTF-8; passing it through UTF-16 keeps
    // ill-formed bytes out of the database.
    *value = Value::Text(Utf16ToUtf8(Utf8ToUtf16(std::string(data, bytes))));
  }
  return true;
}

bool ReadTimestamp(const SQL_TIMESTAMP_STRUCT& ts, Value* value, DiagRecord* error) {
  if (!IsValidTimestamp(ts)) {
    *error = DriverError("22007", "Invalid datetime format.");
    return false;
  }
  *value = Value::Text(FormatTimestamp(ts));
  return true;
}

bool ReadFixed(const char* data, SQLSMALLINT c_type, Value* value, DiagRecord* error) {
  switch (c_type) {
    case SQL_C_SLONG:
    case SQL_C_LONG: *value = Value::Integer(Load<SQLINTEGER>(data)); return true;
    case SQL_C_ULONG: *value = Value::Integer(Load<SQLUINTEGER>(data)); return true;
    case SQL_C_SSHORT:
    case SQL_C_SHORT: *value = Value::Integer(Load<SQLSMALLINT>(data)); return true;
    case SQL_C_USHORT: *value = Value::Integer(Load<SQLUSMALLINT>(data)); return true;
    case SQL_C_STINYINT:
    case SQL_C_TINYINT: *value = Value::Integer(Load<SQLSCHAR>(data)); return true;
    case SQL_C_UTINYINT: *value = Value::Integer(Load<SQLCHAR>(data)); return true;
    case SQL_C_BIT: {
      const SQLCHAR bit = Load<SQLCHAR>(data);
      if (bit > 1) {
        *error = DriverError("22003", "Numeric value out of range.");
        return false;
      }
      *value = Value::Integer(bit);
      return true;
    }
    case SQL_C_SBIGINT: *value = Value::Integer(Load<SQLBIGINT>(data)); return true;
    case SQL_C_UBIGINT: {
      const SQLUBIGINT number = Load<SQLUBIGINT>(data);
      if (number > static_cast<SQLUBIGINT>(INT64_MAX)) {
        *error = DriverError("22003", "Numeric value out of range.");
        return false;
      }
      *value = Value::Integer(static_cast<int64_t>(number));
      return true;
    }
    case SQL_C_DOUBLE: *value = Value::Real(Load<SQLDOUBLE>(data)); return true;
    case SQL_C_FLOAT: *value = Value::Real(Load<SQLREAL>(data)); return true;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: return ReadTimestamp(Load<SQL_TIMESTAMP_STRUCT>(data), value, error);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
      const auto date = Load<SQL_DATE_STRUCT>(data);
      SQL_TIMESTAMP_STRUCT ts = {};
      ts.year = date.year;
      ts.month = date.month;
      ts.day = date.day;
      return ReadTimestamp(ts, value, error);
    }
    default: *error = DriverError("HY003", "Program type out of range."); return false;
  }
}

}  // namespace

bool ReadParameter(const ParameterBinding& binding, SQLULEN row, SQLULEN bind_type, Value* value,
                   DiagRecord* error) {
  const SQLLEN* indicator = nullptr;
  if (binding.indicator != nullptr) {
    indicator = reinterpret_cast<const SQLLEN*>(reinterpret_cast<const char*>(binding.indicator) +
                                                row * IndicatorStride(bind_type));
  }
  const SQLLEN length = indicator != nullptr ? *indicator : SQL_NTS;
  if (length == SQL_NULL_DATA) {
    *value = Value();
    return true;
  }
  if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
    *error = DriverError("HYC00", "Data-at-execution parameters are not supported.");
    return false;
  }
  if (binding.data == nullptr) {
    *error = DriverError("07002", "A parameter has no data buffer.");
    return false;
  }
  const char* data = static_cast<const char*>(binding.data) +
                     row * ElementStride(binding.c_type, binding.buffer_length, bind_type);
  if (IsVariableLengthCType(binding.c_type)) return ReadText(data, length, binding, value, error);
  return ReadFixed(data, binding.c_type, value, error);
}

}  // namespace sqlserver
}  // namespace platform
