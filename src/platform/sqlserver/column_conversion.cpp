#include "platform/sqlserver/column_conversion.h"

#include <sqlucode.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/sqlserver/ascii_text.h"
#include "platform/sqlserver/datetime_text.h"
#include "platform/sqlserver/utf16.h"

namespace platform {
namespace sqlserver {

namespace {

template <typename T>
std::string Store(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

DiagRecord OutOfRange() { return DriverError("22003", "Numeric value out of range."); }
DiagRecord BadCast() { return DriverError("22018", "Invalid character value for cast specification."); }
DiagRecord Restricted() { return DriverError("07006", "Restricted data type attribute violation."); }

std::string AsText(const Value& value) {
  switch (value.type) {
    case Value::Type::kInteger: return std::to_string(value.integer);
    case Value::Type::kReal: {
      char text[32];
      std::snprintf(text, sizeof(text), "%.17g", value.real);
      return text;
    }
    case Value::Type::kBlob: {  // binary reads as hexadecimal text
      static const char kHex[] = "0123456789ABCDEF";
      std::string text;
      for (unsigned char byte : value.bytes) {
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0xF]);
      }
      return text;
    }
    default: return value.bytes;
  }
}

// A number out of a value: exact for integers, `*real` for the rest.
bool AsNumber(const Value& value, bool* is_integer, int64_t* integer, double* real, DiagRecord* error) {
  if (value.type == Value::Type::kInteger) {
    *is_integer = true;
    *integer = value.integer;
    return true;
  }
  if (value.type == Value::Type::kReal) {
    *is_integer = false;
    *real = value.real;
    return true;
  }
  if (value.type != Value::Type::kText) {
    *error = Restricted();
    return false;
  }
  const std::string text = TrimBlanks(value.bytes);
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (!text.empty() && *end == '\0' && errno == 0) {
    *is_integer = true;
    *integer = parsed;
    return true;
  }
  const double parsed_real = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') {
    *error = BadCast();
    return false;
  }
  *is_integer = false;
  *real = parsed_real;
  return true;
}

// An integer C type: `low` and `high` are its limits.
bool ToInteger(const Value& value, int64_t low, uint64_t high, int64_t* out, DiagRecord* error) {
  bool is_integer = false;
  int64_t integer = 0;
  double real = 0;
  if (!AsNumber(value, &is_integer, &integer, &real, error)) return false;
  if (!is_integer) {
    real = std::trunc(real);
    if (!(real >= static_cast<double>(low) && real <= static_cast<double>(high))) {
      *error = OutOfRange();
      return false;
    }
    integer = static_cast<int64_t>(real);
  }
  if (integer < low || (integer >= 0 && static_cast<uint64_t>(integer) > high)) {
    *error = OutOfRange();
    return false;
  }
  *out = integer;
  return true;
}

template <typename T>
bool IntegerCValue(const Value& value, CValue* out, DiagRecord* error) {
  int64_t integer = 0;
  const int64_t low = static_cast<int64_t>(std::numeric_limits<T>::min());
  const uint64_t high = static_cast<uint64_t>(std::numeric_limits<T>::max());
  if (!ToInteger(value, low, high, &integer, error)) return false;
  out->bytes = Store(static_cast<T>(integer));
  return true;
}

bool UnsignedBigintCValue(const Value& value, CValue* out, DiagRecord* error) {
  int64_t integer = 0;
  if (!ToInteger(value, 0, std::numeric_limits<int64_t>::max(), &integer, error)) return false;
  out->bytes = Store(static_cast<SQLUBIGINT>(integer));
  return true;
}

template <typename T>
bool RealCValue(const Value& value, CValue* out, DiagRecord* error) {
  bool is_integer = false;
  int64_t integer = 0;
  double real = 0;
  if (!AsNumber(value, &is_integer, &integer, &real, error)) return false;
  out->bytes = Store(static_cast<T>(is_integer ? static_cast<double>(integer) : real));
  return true;
}

bool TimestampOf(const Value& value, SQL_TIMESTAMP_STRUCT* ts, DiagRecord* error) {
  if (value.type != Value::Type::kText) {
    *error = Restricted();
    return false;
  }
  if (!ParseTimestamp(TrimBlanks(value.bytes), ts)) {
    *error = DriverError("22007", "Invalid datetime format.");
    return false;
  }
  return true;
}

bool TextCValue(const Value& value, SQLSMALLINT c_type, CValue* out) {
  out->variable_length = true;
  if (c_type == SQL_C_BINARY) {
    out->bytes = value.bytes;
    return true;
  }
  const std::string text = AsText(value);
  if (c_type == SQL_C_CHAR) {
    out->bytes = text;
    out->terminator = 1;
    return true;
  }
  const std::u16string wide = Utf8ToUtf16(text);
  out->bytes.resize(wide.size() * sizeof(SQLWCHAR));
  for (size_t i = 0; i < wide.size(); ++i) {
    const SQLWCHAR unit = wide[i];
    std::memcpy(&out->bytes[i * sizeof(SQLWCHAR)], &unit, sizeof(SQLWCHAR));
  }
  out->terminator = sizeof(SQLWCHAR);
  return true;
}

bool IsHighSurrogateAt(const std::string& bytes, size_t offset) {
  SQLWCHAR unit = 0;
  std::memcpy(&unit, &bytes[offset], sizeof(unit));
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsUtf8ContinuationAt(const std::string& bytes, size_t offset) {
  return (static_cast<unsigned char>(bytes[offset]) & 0xC0) == 0x80;
}

}  // namespace

bool ConvertColumnValue(const Value& value, SQLSMALLINT c_type, CValue* out, DiagRecord* error) {
  *out = CValue();
  switch (c_type) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: return TextCValue(value, c_type, out);
    case SQL_C_BINARY:
      if (value.type != Value::Type::kText && value.type != Value::Type::kBlob) {
        *error = Restricted();
        return false;
      }
      return TextCValue(value, c_type, out);
    case SQL_C_SLONG:
    case SQL_C_LONG: return IntegerCValue<SQLINTEGER>(value, out, error);
    case SQL_C_ULONG: return IntegerCValue<SQLUINTEGER>(value, out, error);
    case SQL_C_SSHORT:
    case SQL_C_SHORT: return IntegerCValue<SQLSMALLINT>(value, out, error);
    case SQL_C_USHORT: return IntegerCValue<SQLUSMALLINT>(value, out, error);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT: return IntegerCValue<SQLSCHAR>(value, out, error);
    case SQL_C_UTINYINT: return IntegerCValue<SQLCHAR>(value, out, error);
    case SQL_C_SBIGINT: return IntegerCValue<SQLBIGINT>(value, out, error);
    case SQL_C_UBIGINT: return UnsignedBigintCValue(value, out, error);
    case SQL_C_BIT: {
      int64_t bit = 0;
      if (!ToInteger(value, 0, 1, &bit, error)) return false;
      out->bytes = Store(static_cast<SQLCHAR>(bit));
      return true;
    }
    case SQL_C_DOUBLE: return RealCValue<SQLDOUBLE>(value, out, error);
    case SQL_C_FLOAT: return RealCValue<SQLREAL>(value, out, error);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT ts = {};
      if (!TimestampOf(value, &ts, error)) return false;
      out->bytes = Store(ts);
      return true;
    }
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
      SQL_TIMESTAMP_STRUCT ts = {};
      if (!TimestampOf(value, &ts, error)) return false;
      SQL_DATE_STRUCT date = {};
      date.year = ts.year;
      date.month = ts.month;
      date.day = ts.day;
      out->bytes = Store(date);
      return true;
    }
    default: *error = DriverError("HY003", "Program type out of range."); return false;
  }
}

CopyResult CopyToBuffer(const CValue& value, size_t offset, void* target, SQLLEN buffer_length,
                        SQLLEN* length) {
  CopyResult result;
  const size_t remaining = value.bytes.size() - offset;
  if (length != nullptr) *length = static_cast<SQLLEN>(remaining);
  if (target == nullptr) {
    result.truncated = value.variable_length && remaining > 0;
    return result;
  }
  if (!value.variable_length) {
    std::memcpy(target, value.bytes.data(), value.bytes.size());
    result.consumed = value.bytes.size();
    return result;
  }
  const size_t capacity = buffer_length > static_cast<SQLLEN>(value.terminator)
                              ? static_cast<size_t>(buffer_length) - value.terminator
                              : 0;
  const size_t unit = value.terminator > 1 ? value.terminator : 1;
  size_t count = remaining <= capacity ? remaining : capacity / unit * unit;
  // Half a surrogate pair is no character: leave the pair for the next piece.
  if (unit == sizeof(SQLWCHAR) && count < remaining && count >= unit &&
      IsHighSurrogateAt(value.bytes, offset + count - unit)) {
    count -= unit;
  }
  // Nor is part of a UTF-8 sequence: stop before the character that would be cut.
  if (value.terminator == 1 && count < remaining) {
    while (count > 0 && IsUtf8ContinuationAt(value.bytes, offset + count)) --count;
  }
  std::memcpy(target, value.bytes.data() + offset, count);
  if (buffer_length >= static_cast<SQLLEN>(value.terminator)) {
    std::memset(static_cast<char*>(target) + count, 0, value.terminator);
  }
  result.consumed = count;
  result.truncated = count < remaining;
  return result;
}

}  // namespace sqlserver
}  // namespace platform
