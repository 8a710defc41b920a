#pragma once

// A statement handle: the T-SQL text prepared for SQLite, its parameter and
// column bindings, and the result of its last execution.
//
// A result is read whole when the statement executes: SQLite then holds no
// statement open across fetches (so commit and rollback never wait on a
// cursor), RETURNING rows are stepped to the end before the affected-row
// count is taken, and fetches only copy rows into the application's buffers.

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "platform/sqlserver/handles.h"
#include "platform/sqlserver/parameter_conversion.h"
#include "platform/sqlserver/sql_types.h"
#include "platform/sqlserver/tsql.h"
#include "platform/sqlserver/value.h"

namespace platform {
namespace sqlserver {

struct ColumnBinding {
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLPOINTER data = nullptr;
  SQLLEN buffer_length = 0;
  SQLLEN* indicator = nullptr;
};

class Statement : public Handle {
 public:
  explicit Statement(Connection* connection);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Connection* connection() const { return connection_; }

  SQLRETURN Prepare(const std::string& text);
  SQLRETURN Execute();
  SQLRETURN BindParameter(SQLUSMALLINT number, SQLSMALLINT io_type, const ParameterBinding& binding);
  SQLRETURN NumParams(SQLSMALLINT* count);
  SQLRETURN NumResultCols(SQLSMALLINT* count);
  // Column `number` (1-based): its name and its type as the schema declares it.
  SQLRETURN DescribeColumn(SQLUSMALLINT number, std::string* name, ColumnType* type);
  SQLRETURN RowCount(SQLLEN* count);
  SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value);
  SQLRETURN GetAttribute(SQLINTEGER attribute, SQLPOINTER value);
  SQLRETURN FreeStmt(SQLUSMALLINT option);
  SQLRETURN CloseCursor();
  SQLRETURN MoreResults();

  SQLRETURN BindColumn(SQLUSMALLINT number, const ColumnBinding& binding);
  SQLRETURN Fetch();
  SQLRETURN GetData(SQLUSMALLINT number, const ColumnBinding& target);

  // The affected-row count for SQL_DIAG_ROW_COUNT.
  SQLLEN row_count() const { return row_count_; }

 private:
  // Prepares the text again when the session has moved to another database.
  bool EnsurePrepared(DiagRecord* error);
  // The error of a RAISERROR statement; a fatal one ends the connection.
  SQLRETURN RaiseError();
  void Finalize();
  bool CheckParametersBound(DiagRecord* error) const;
  // Runs every set of the parameter array, stopping at the first failure.
  bool RunParameterSets(sqlite3_int64* changes, DiagRecord* error);
  // Runs parameter set `set` and gathers its rows; adds its changes.
  bool RunParameterSet(SQLULEN set, sqlite3_int64* changes, DiagRecord* error);
  void DiscardResult();
  SQLRETURN WriteRow(size_t row, size_t rowset_index, bool* row_warning);
  int FirstRowStorageClass(size_t column) const;

  Connection* connection_;
  Translation translation_;
  bool prepared_ = false;
  sqlite3_stmt* sqlite_statement_ = nullptr;
  unsigned prepared_generation_ = 0;
  std::map<SQLUSMALLINT, ParameterBinding> parameters_;
  std::map<SQLUSMALLINT, ColumnBinding> columns_;

  bool cursor_open_ = false;
  std::vector<std::vector<Value>> rows_;
  size_t next_row_ = 0;
  size_t rowset_start_ = 0;
  size_t rowset_rows_ = 0;
  SQLLEN row_count_ = -1;
  // Where SQLGetData stopped in the current row.
  SQLUSMALLINT get_data_column_ = 0;
  size_t get_data_offset_ = 0;
  bool get_data_done_ = false;

  // Statement attributes (soci sets the array ones for bulk operations).
  SQLULEN row_array_size_ = 1;
  SQLULEN row_bind_type_ = SQL_BIND_BY_COLUMN;
  SQLULEN* rows_fetched_ = nullptr;
  SQLUSMALLINT* row_status_ = nullptr;
  SQLULEN paramset_size_ = 1;
  SQLULEN param_bind_type_ = SQL_PARAM_BIND_BY_COLUMN;
  SQLULEN* params_processed_ = nullptr;
  SQLUSMALLINT* param_status_ = nullptr;
  SQLULEN query_timeout_ = 0;
};

}  // namespace sqlserver
}  // namespace platform
