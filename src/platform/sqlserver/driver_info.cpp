#include "platform/sqlserver/driver_info.h"

#include <sqlext.h>

namespace platform {
namespace sqlserver {

namespace {

InfoValue Text(const std::string& text) {
  InfoValue value;
  value.text = text;
  return value;
}

InfoValue SmallInt(SQLUINTEGER number) {
  InfoValue value;
  value.kind = InfoValue::Kind::kSmallInt;
  value.number = number;
  return value;
}

InfoValue Integer(SQLUINTEGER number) {
  InfoValue value;
  value.kind = InfoValue::Kind::kInteger;
  value.number = number;
  return value;
}

}  // namespace

bool LookUpInfo(SQLUSMALLINT info_type, const InfoContext& context, InfoValue* value) {
  switch (info_type) {
    // soci tells its backends' dialects apart by this name.
    case SQL_DBMS_NAME: *value = Text("Microsoft SQL Server"); return true;
    case SQL_DBMS_VER: *value = Text("13.00.1601"); return true;
    case SQL_DRIVER_NAME: *value = Text("libkestrel_sqlserver_odbc.so"); return true;
    case SQL_DRIVER_VER: *value = Text("13.00.0000"); return true;
    case SQL_DRIVER_ODBC_VER: *value = Text("03.52"); return true;
    case SQL_XOPEN_CLI_YEAR: *value = Text("1995"); return true;
    case SQL_SERVER_NAME: *value = Text(context.server); return true;
    case SQL_DATABASE_NAME: *value = Text(context.database); return true;
    case SQL_USER_NAME: *value = Text(context.user); return true;
    case SQL_DATA_SOURCE_NAME: *value = Text(""); return true;
    case SQL_DATA_SOURCE_READ_ONLY: *value = Text("N"); return true;
    case SQL_IDENTIFIER_QUOTE_CHAR: *value = Text("\""); return true;
    case SQL_CATALOG_NAME_SEPARATOR: *value = Text("."); return true;
    case SQL_MULT_RESULT_SETS: *value = Text("N"); return true;
    case SQL_NEED_LONG_DATA_LEN: *value = Text("N"); return true;
    // Results are read whole at execution, so cursors outlive transactions.
    case SQL_CURSOR_COMMIT_BEHAVIOR: *value = SmallInt(SQL_CB_PRESERVE); return true;
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: *value = SmallInt(SQL_CB_PRESERVE); return true;
    case SQL_TXN_CAPABLE: *value = SmallInt(SQL_TC_ALL); return true;
    case SQL_MAX_DRIVER_CONNECTIONS: *value = SmallInt(0); return true;
    case SQL_MAX_CONCURRENT_ACTIVITIES: *value = SmallInt(0); return true;
    case SQL_MAX_COLUMN_NAME_LEN: *value = SmallInt(128); return true;
    case SQL_DEFAULT_TXN_ISOLATION: *value = Integer(SQL_TXN_SERIALIZABLE); return true;
    case SQL_TXN_ISOLATION_OPTION: *value = Integer(SQL_TXN_SERIALIZABLE); return true;
    case SQL_GETDATA_EXTENSIONS:
      *value = Integer(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND);
      return true;
    case SQL_SCROLL_OPTIONS: *value = Integer(SQL_SO_FORWARD_ONLY); return true;
    case SQL_CURSOR_SENSITIVITY: *value = Integer(SQL_INSENSITIVE); return true;
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: *value = Integer(SQL_CA1_NEXT); return true;
    case SQL_STATIC_CURSOR_ATTRIBUTES1: *value = Integer(0); return true;
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1: *value = Integer(0); return true;
    case SQL_KEYSET_CURSOR_ATTRIBUTES1: *value = Integer(0); return true;
    // One row count and one result for a whole parameter array.
    case SQL_PARAM_ARRAY_ROW_COUNTS: *value = Integer(SQL_PARC_NO_BATCH); return true;
    case SQL_PARAM_ARRAY_SELECTS: *value = Integer(SQL_PAS_NO_BATCH); return true;
    case SQL_ASYNC_MODE: *value = Integer(SQL_AM_NONE); return true;
    case SQL_ASYNC_DBC_FUNCTIONS: *value = Integer(SQL_ASYNC_DBC_NOT_CAPABLE); return true;
    case SQL_ODBC_INTERFACE_CONFORMANCE: *value = Integer(SQL_OIC_CORE); return true;
    case SQL_SQL_CONFORMANCE: *value = Integer(SQL_SC_SQL92_ENTRY); return true;
    default: return false;
  }
}

}  // namespace sqlserver
}  // namespace platform
