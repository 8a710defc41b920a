#include "platform/sqlserver/statement.h"

#include <cctype>
#include <cstdint>

#include "platform/sqlserver/ascii_text.h"
#include "platform/sqlserver/c_types.h"

namespace platform {
namespace sqlserver {

namespace {

DiagRecord SequenceError() { return DriverError("HY010", "Function sequence error."); }

// The first word of a statement, to tell an UPDATE, DELETE or INSERT.
std::string FirstWord(const std::string& sql) {
  const size_t begin = sql.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = begin;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  return FoldAscii(sql.substr(begin, end - begin));
}

bool OnlySeparators(const char* tail) {
  for (; *tail != '\0'; ++tail) {
    if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
  }
  return true;
}

SQLULEN AsUlen(SQLPOINTER value) { return static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value)); }

template <typename T>
void Store(SQLPOINTER target, T value) {
  *static_cast<T*>(target) = value;
}

}  // namespace

Statement::Statement(Connection* connection) : Handle(HandleKind::kStatement), connection_(connection) {}

Statement::~Statement() { Finalize(); }

void Statement::Finalize() {
  sqlite3_finalize(sqlite_statement_);
  sqlite_statement_ = nullptr;
}

SQLRETURN Statement::Prepare(const std::string& text) {
  DiscardResult();
  Finalize();
  prepared_ = false;
  row_count_ = -1;
  if (connection_->lost) return diagnostics.Fail(LinkFailure());
  DiagRecord error;
  if (!TranslateTsql(text, &translation_, &error)) return diagnostics.Fail(error);
  if (!EnsurePrepared(&error)) return diagnostics.Fail(error);
  prepared_ = true;
  return SQL_SUCCESS;
}

bool Statement::EnsurePrepared(DiagRecord* error) {
  if (translation_.kind != Translation::Kind::kSql) return true;
  const Session& session = connection_->session;
  if (sqlite_statement_ != nullptr && prepared_generation_ == session.generation()) return true;
  Finalize();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(session.db(), translation_.sql.c_str(),
                                    static_cast<int>(translation_.sql.size()), &sqlite_statement_, &tail);
  if (rc != SQLITE_OK) {
    *error = LastSqliteError(session.db());
    Finalize();
    return false;
  }
  if (sqlite_statement_ == nullptr) {
    *error = ServerError("42000", 102, "The statement text holds no statement.");
    return false;
  }
  if (tail != nullptr && !OnlySeparators(tail)) {
    // The system sends one statement at a time; a batch would run only its
    // first statement here, so it is refused rather than half run.
    *error = DriverError("HYC00", "Batches of several statements are not supported.");
    Finalize();
    return false;
  }
  prepared_generation_ = session.generation();
  return true;
}

SQLRETURN Statement::BindParameter(SQLUSMALLINT number, SQLSMALLINT io_type,
                                   const ParameterBinding& binding) {
  if (number < 1) return diagnostics.Fail(DriverError("07009", "Invalid descriptor index."));
  if (io_type != SQL_PARAM_INPUT) {
    return diagnostics.Fail(DriverError("HYC00", "Only input parameters are supported."));
  }
  ParameterBinding resolved = binding;
  if (resolved.c_type == SQL_C_DEFAULT) resolved.c_type = DefaultCType(resolved.sql_type);
  if (!IsSupportedCType(resolved.c_type)) {
    return diagnostics.Fail(DriverError("HY003", "Program type out of range."));
  }
  parameters_[number] = resolved;
  return SQL_SUCCESS;
}

SQLRETURN Statement::NumParams(SQLSMALLINT* count) {
  if (!prepared_) return diagnostics.Fail(SequenceError());
  const int params = sqlite_statement_ != nullptr ? sqlite3_bind_parameter_count(sqlite_statement_) : 0;
  if (count != nullptr) *count = static_cast<SQLSMALLINT>(params);
  return SQL_SUCCESS;
}

SQLRETURN Statement::Execute() {
  DiscardResult();
  row_count_ = -1;
  if (params_processed_ != nullptr) *params_processed_ = 0;
  if (!prepared_) return diagnostics.Fail(SequenceError());
  if (connection_->lost) return diagnostics.Fail(LinkFailure());
  if (translation_.kind == Translation::Kind::kRaiseError) return RaiseError();
  DiagRecord error;
  if (translation_.kind == Translation::Kind::kUse) {
    if (!connection_->session.Use(translation_.database, &error)) return diagnostics.Fail(error);
    if (params_processed_ != nullptr) *params_processed_ = 1;
    return SQL_SUCCESS;
  }
  if (!EnsurePrepared(&error) || !CheckParametersBound(&error) ||
      !connection_->session.BeginIfManual(&error)) {
    return diagnostics.Fail(error);
  }
  sqlite3_int64 changes = 0;
  const bool ran = RunParameterSets(&changes, &error);
  row_count_ = sqlite3_stmt_readonly(sqlite_statement_) ? -1 : static_cast<SQLLEN>(changes);
  if (!ran) {
    rows_.clear();
    return diagnostics.Fail(error);
  }
  const bool has_columns = sqlite3_column_count(sqlite_statement_) > 0;
  cursor_open_ = has_columns;
  const std::string verb = FirstWord(translation_.sql);
  // ODBC: a searched update, insert or delete that changes no row reports
  // SQL_NO_DATA.
  if (!has_columns && changes == 0 && (verb == "update" || verb == "delete" || verb == "insert")) {
    return SQL_NO_DATA;
  }
  return SQL_SUCCESS;
}

SQLRETURN Statement::RaiseError() {
  if (translation_.severity <= 10) {  // a message, not an error
    diagnostics.Add(ServerError("01000", 50000, translation_.message));
    return SQL_SUCCESS_WITH_INFO;
  }
  if (translation_.severity >= kFatalSeverity) LoseConnection(connection_);
  return diagnostics.Fail(ServerError("42000", 50000, translation_.message));
}

bool Statement::CheckParametersBound(DiagRecord* error) const {
  const int params = sqlite3_bind_parameter_count(sqlite_statement_);
  for (int i = 1; i <= params; ++i) {
    if (parameters_.count(static_cast<SQLUSMALLINT>(i)) == 0) {
      *error = DriverError("07002", "COUNT field incorrect: parameter " + std::to_string(i) + " is not bound.");
      return false;
    }
  }
  return true;
}

bool Statement::RunParameterSets(sqlite3_int64* changes, DiagRecord* error) {
  const SQLULEN sets = paramset_size_ > 0 ? paramset_size_ : 1;
  bool failed = false;
  SQLULEN set = 0;
  for (; set < sets && !failed; ++set) {
    failed = !RunParameterSet(set, changes, error);
    if (param_status_ != nullptr) param_status_[set] = failed ? SQL_PARAM_ERROR : SQL_PARAM_SUCCESS;
  }
  if (params_processed_ != nullptr) *params_processed_ = set;
  // A failed set stops the array; the sets after it are not run.
  for (SQLULEN unused = set; param_status_ != nullptr && unused < sets; ++unused) {
    param_status_[unused] = SQL_PARAM_UNUSED;
  }
  if (failed && sets > 1) error->row_number = static_cast<SQLLEN>(set);
  return !failed;
}

bool Statement::RunParameterSet(SQLULEN set, sqlite3_int64* changes, DiagRecord* error) {
  sqlite3* db = connection_->session.db();
  sqlite3_reset(sqlite_statement_);
  sqlite3_clear_bindings(sqlite_statement_);
  for (const auto& [number, binding] : parameters_) {
    if (number > sqlite3_bind_parameter_count(sqlite_statement_)) continue;
    Value value;
    if (!ReadParameter(binding, set, param_bind_type_, &value, error)) return false;
    if (BindValue(sqlite_statement_, number, value) != SQLITE_OK) {
      *error = LastSqliteError(db);
      return false;
    }
  }
  const sqlite3_int64 before = sqlite3_total_changes64(db);
  const int columns = sqlite3_column_count(sqlite_statement_);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(sqlite_statement_)) == SQLITE_ROW) {
    std::vector<Value> row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) row.push_back(ReadColumn(sqlite_statement_, c));
    rows_.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    *error = LastSqliteError(db);
    sqlite3_reset(sqlite_statement_);
    return false;
  }
  *changes += sqlite3_total_changes64(db) - before;
  sqlite3_reset(sqlite_statement_);
  sqlite3_clear_bindings(sqlite_statement_);
  return true;
}

SQLRETURN Statement::NumResultCols(SQLSMALLINT* count) {
  if (!prepared_) return diagnostics.Fail(SequenceError());
  DiagRecord error;
  if (!EnsurePrepared(&error)) return diagnostics.Fail(error);
  const int columns = sqlite_statement_ != nullptr ? sqlite3_column_count(sqlite_statement_) : 0;
  if (count != nullptr) *count = static_cast<SQLSMALLINT>(columns);
  return SQL_SUCCESS;
}

int Statement::FirstRowStorageClass(size_t column) const {
  if (rows_.empty()) return 0;
  switch (rows_.front()[column].type) {
    case Value::Type::kInteger: return SQLITE_INTEGER;
    case Value::Type::kReal: return SQLITE_FLOAT;
    case Value::Type::kText: return SQLITE_TEXT;
    case Value::Type::kBlob: return SQLITE_BLOB;
    default: return 0;
  }
}

SQLRETURN Statement::DescribeColumn(SQLUSMALLINT number, std::string* name, ColumnType* type) {
  if (!prepared_) return diagnostics.Fail(SequenceError());
  DiagRecord error;
  if (!EnsurePrepared(&error)) return diagnostics.Fail(error);
  const int columns = sqlite_statement_ != nullptr ? sqlite3_column_count(sqlite_statement_) : 0;
  if (number < 1 || number > columns) {
    return diagnostics.Fail(DriverError("07009", "Invalid descriptor index."));
  }
  const int index = number - 1;
  const char* column_name = sqlite3_column_name(sqlite_statement_, index);
  *name = column_name != nullptr ? column_name : "";
  *type = platform::sqlserver::DescribeColumn(sqlite3_column_decltype(sqlite_statement_, index), column_name,
                                              FirstRowStorageClass(index));
  return SQL_SUCCESS;
}

SQLRETURN Statement::RowCount(SQLLEN* count) {
  if (count != nullptr) *count = row_count_;
  return SQL_SUCCESS;
}

SQLRETURN Statement::SetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
  const SQLULEN number = AsUlen(value);
  switch (attribute) {
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
      if (number == 0) return diagnostics.Fail(DriverError("HY024", "Invalid attribute value."));
      row_array_size_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE: row_bind_type_ = number; return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR: rows_fetched_ = static_cast<SQLULEN*>(value); return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR: row_status_ = static_cast<SQLUSMALLINT*>(value); return SQL_SUCCESS;
    case SQL_ATTR_PARAMSET_SIZE:
      if (number == 0) return diagnostics.Fail(DriverError("HY024", "Invalid attribute value."));
      paramset_size_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_TYPE: param_bind_type_ = number; return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR: params_processed_ = static_cast<SQLULEN*>(value); return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR: param_status_ = static_cast<SQLUSMALLINT*>(value); return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT: query_timeout_ = number; return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_TYPE:
    case SQL_ATTR_CONCURRENCY:
      // Only forward-only, read-only cursors: anything else is changed to them.
      if (number == (attribute == SQL_ATTR_CURSOR_TYPE ? SQL_CURSOR_FORWARD_ONLY : SQL_CONCUR_READ_ONLY)) {
        return SQL_SUCCESS;
      }
      diagnostics.Add(DriverError("01S02", "Option value changed."));
      return SQL_SUCCESS_WITH_INFO;
    default: return diagnostics.Fail(DriverError("HYC00", "Optional feature not implemented."));
  }
}

SQLRETURN Statement::GetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
  if (value == nullptr) return diagnostics.Fail(DriverError("HY009", "Invalid use of null pointer."));
  switch (attribute) {
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE: Store<SQLULEN>(value, row_array_size_); return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE: Store<SQLULEN>(value, row_bind_type_); return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR: Store<SQLPOINTER>(value, rows_fetched_); return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR: Store<SQLPOINTER>(value, row_status_); return SQL_SUCCESS;
    case SQL_ATTR_PARAMSET_SIZE: Store<SQLULEN>(value, paramset_size_); return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_TYPE: Store<SQLULEN>(value, param_bind_type_); return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR: Store<SQLPOINTER>(value, params_processed_); return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR: Store<SQLPOINTER>(value, param_status_); return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT: Store<SQLULEN>(value, query_timeout_); return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_TYPE: Store<SQLULEN>(value, SQL_CURSOR_FORWARD_ONLY); return SQL_SUCCESS;
    case SQL_ATTR_CONCURRENCY: Store<SQLULEN>(value, SQL_CONCUR_READ_ONLY); return SQL_SUCCESS;
    default:
      // Descriptor handles among them: the driver has no descriptors to give.
      return diagnostics.Fail(DriverError("HYC00", "Optional feature not implemented."));
  }
}

SQLRETURN Statement::FreeStmt(SQLUSMALLINT option) {
  switch (option) {
    case SQL_CLOSE: DiscardResult(); return SQL_SUCCESS;
    case SQL_UNBIND: columns_.clear(); return SQL_SUCCESS;
    case SQL_RESET_PARAMS: parameters_.clear(); return SQL_SUCCESS;
    default: return diagnostics.Fail(DriverError("HY092", "Invalid attribute/option identifier."));
  }
}

SQLRETURN Statement::CloseCursor() {
  if (!cursor_open_) return diagnostics.Fail(DriverError("24000", "Invalid cursor state."));
  DiscardResult();
  return SQL_SUCCESS;
}

SQLRETURN Statement::MoreResults() {
  // Every statement has one result at most.
  DiscardResult();
  return SQL_NO_DATA;
}

void Statement::DiscardResult() {
  cursor_open_ = false;
  rows_.clear();
  next_row_ = 0;
  rowset_start_ = 0;
  rowset_rows_ = 0;
  get_data_column_ = 0;
}

}  // namespace sqlserver
}  // namespace platform
