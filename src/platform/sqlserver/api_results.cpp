// ODBC entry points: binding result columns and fetching rows.

#include <sql.h>
#include <sqlext.h>

#include "platform/sqlserver/statement.h"

using platform::sqlserver::AsStatement;
using platform::sqlserver::ColumnBinding;
using platform::sqlserver::Statement;

namespace {

ColumnBinding MakeBinding(SQLSMALLINT c_type, SQLPOINTER data, SQLLEN buffer_length, SQLLEN* indicator) {
  ColumnBinding binding;
  binding.c_type = c_type;
  binding.data = data;
  binding.buffer_length = buffer_length;
  binding.indicator = indicator;
  return binding;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  Statement* statement = AsStatement(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  statement->diagnostics.Clear();
  return statement->BindColumn(ColumnNumber,
                               MakeBinding(TargetType, TargetValue, BufferLength, StrLen_or_Ind));
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
  Statement* statement = AsStatement(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  statement->diagnostics.Clear();
  return statement->Fetch();
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  Statement* statement = AsStatement(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  statement->diagnostics.Clear();
  return statement->GetData(ColumnNumber, MakeBinding(TargetType, TargetValue, BufferLength, StrLen_or_Ind));
}

}  // extern "C"
