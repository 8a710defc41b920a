#pragma once

// The ODBC description of a result column, read from the SQL Server type the
// schema declares for it.

#include <sql.h>
#include <sqlext.h>

namespace platform {
namespace sqlserver {

struct ColumnType {
  SQLSMALLINT sql_type = SQL_WVARCHAR;
  SQLULEN size = 0;  // characters for text, 0 for (max)
  SQLSMALLINT decimal_digits = 0;
};

// `declared` is SQLite's declared type of the column ("nvarchar(64)",
// "[nvarchar(max)]" read as "nvarchar(max)", "int", "datetime"), or null for
// an expression; `name` is the column's name, which for an expression is its
// text ("COUNT(*)"); `storage_class` is SQLite's type of the first row's
// value when a row is at hand, else 0.
ColumnType DescribeColumn(const char* declared, const char* name, int storage_class);

// The C type SQL_C_DEFAULT stands for with a column of `sql_type`.
SQLSMALLINT DefaultCType(SQLSMALLINT sql_type);

}  // namespace sqlserver
}  // namespace platform
