#include "platform/sqlserver/sql_types.h"

#include <sqlite3.h>
#include <sqlucode.h>

#include <cstdlib>
#include <string>

#include "platform/sqlserver/ascii_text.h"

namespace platform {
namespace sqlserver {

namespace {

struct KnownType {
  const char* name;
  SQLSMALLINT sql_type;
  SQLULEN default_size;  // used when the declaration gives no size
  SQLSMALLINT decimal_digits;
};

// SQL Server's types as its ODBC driver describes them.
const KnownType kKnownTypes[] = {
    {"nvarchar", SQL_WVARCHAR, 1, 0},
    {"nchar", SQL_WCHAR, 1, 0},
    {"ntext", SQL_WLONGVARCHAR, 1073741823, 0},
    {"varchar", SQL_VARCHAR, 1, 0},
    {"char", SQL_CHAR, 1, 0},
    {"text", SQL_LONGVARCHAR, 2147483647, 0},
    {"int", SQL_INTEGER, 10, 0},
    {"integer", SQL_INTEGER, 10, 0},
    {"bigint", SQL_BIGINT, 19, 0},
    {"smallint", SQL_SMALLINT, 5, 0},
    {"tinyint", SQL_TINYINT, 3, 0},
    {"bit", SQL_BIT, 1, 0},
    {"float", SQL_FLOAT, 53, 0},
    {"real", SQL_REAL, 24, 0},
    {"datetime", SQL_TYPE_TIMESTAMP, 23, 3},
    {"datetime2", SQL_TYPE_TIMESTAMP, 27, 7},
    {"date", SQL_TYPE_DATE, 10, 0},
};

// Splits "nvarchar(64)" into "nvarchar" and "64".
void SplitDeclaration(const std::string& declared, std::string* base, std::string* argument) {
  const size_t open = declared.find('(');
  *base = FoldAscii(TrimBlanks(declared.substr(0, open)));
  argument->clear();
  if (open == std::string::npos) return;
  const size_t close = declared.find(')', open);
  *argument = FoldAscii(TrimBlanks(
      declared.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1)));
}

bool FromDeclaration(const std::string& declared, ColumnType* type) {
  std::string base;
  std::string argument;
  SplitDeclaration(declared, &base, &argument);
  for (const KnownType& known : kKnownTypes) {
    if (base != known.name) continue;
    type->sql_type = known.sql_type;
    type->decimal_digits = known.decimal_digits;
    const bool sized = known.sql_type == SQL_WVARCHAR || known.sql_type == SQL_WCHAR ||
                       known.sql_type == SQL_VARCHAR || known.sql_type == SQL_CHAR;
    if (!sized || argument.empty()) {
      type->size = known.default_size;
    } else {
      type->size = argument == "max" ? 0 : std::strtoul(argument.c_str(), nullptr, 10);
    }
    return true;
  }
  return false;
}

ColumnType FromStorageClass(int storage_class) {
  ColumnType type;
  switch (storage_class) {
    case SQLITE_INTEGER:
      type.sql_type = SQL_INTEGER;
      type.size = 10;
      break;
    case SQLITE_FLOAT:
      type.sql_type = SQL_FLOAT;
      type.size = 53;
      break;
    case SQLITE_BLOB: type.sql_type = SQL_VARBINARY; break;
    default:  // text, or nothing to go by
      type.sql_type = SQL_WVARCHAR;
      break;
  }
  return type;
}

}  // namespace

ColumnType DescribeColumn(const char* declared, const char* name, int storage_class) {
  ColumnType type;
  if (declared != nullptr && FromDeclaration(declared, &type)) return type;
  const std::string text = name != nullptr ? name : "";
  if (StartsWithIgnoringCase(text, "COUNT_BIG(")) {
    type.sql_type = SQL_BIGINT;
    type.size = 19;
    return type;
  }
  if (StartsWithIgnoringCase(text, "COUNT(")) {
    type.sql_type = SQL_INTEGER;  // COUNT is int on SQL Server
    type.size = 10;
    return type;
  }
  return FromStorageClass(storage_class);
}

SQLSMALLINT DefaultCType(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_WVARCHAR:
    case SQL_WCHAR:
    case SQL_WLONGVARCHAR: return SQL_C_WCHAR;
    case SQL_INTEGER: return SQL_C_SLONG;
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_SMALLINT: return SQL_C_SSHORT;
    case SQL_TINYINT: return SQL_C_UTINYINT;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_TYPE_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    case SQL_TYPE_DATE: return SQL_C_TYPE_DATE;
    case SQL_VARBINARY: return SQL_C_BINARY;
    default: return SQL_C_CHAR;
  }
}

}  // namespace sqlserver
}  // namespace platform
