#pragma once

// A value on its way between an application's buffers and SQLite.

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace platform {
namespace sqlserver {

struct Value {
  enum class Type { kNull, kInteger, kReal, kText, kBlob };
  Type type = Type::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;  // kText: UTF-8; kBlob: as stored

  static Value Integer(int64_t v);
  static Value Real(double v);
  static Value Text(std::string utf8);
  static Value Blob(std::string data);
};

// The value of column `column` of the current row of `statement`.
Value ReadColumn(sqlite3_stmt* statement, int column);
// Binds `value` to parameter `index` (1-based) of `statement`; SQLite's code.
int BindValue(sqlite3_stmt* statement, int index, const Value& value);

}  // namespace sqlserver
}  // namespace platform
