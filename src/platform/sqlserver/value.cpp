#include "platform/sqlserver/value.h"

#include <utility>

namespace platform {
namespace sqlserver {

Value Value::Integer(int64_t v) {
  Value value;
  value.type = Type::kInteger;
  value.integer = v;
  return value;
}

Value Value::Real(double v) {
  Value value;
  value.type = Type::kReal;
  value.real = v;
  return value;
}

Value Value::Text(std::string utf8) {
  Value value;
  value.type = Type::kText;
  value.bytes = std::move(utf8);
  return value;
}

Value Value::Blob(std::string data) {
  Value value;
  value.type = Type::kBlob;
  value.bytes = std::move(data);
  return value;
}

Value ReadColumn(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Value::Integer(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return Value::Real(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return Value::Text(std::string(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      return Value::Blob(size > 0 ? std::string(data, size) : std::string());
    }
    default: return Value();
  }
}

int BindValue(sqlite3_stmt* statement, int index, const Value& value) {
  switch (value.type) {
    case Value::Type::kInteger: return sqlite3_bind_int64(statement, index, value.integer);
    case Value::Type::kReal: return sqlite3_bind_double(statement, index, value.real);
    case Value::Type::kText:
      return sqlite3_bind_text64(statement, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    case Value::Type::kBlob:
      return sqlite3_bind_blob64(statement, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(statement, index);
  }
}

}  // namespace sqlserver
}  // namespace platform
