/*
 * Wraps raw ODBC calls for the benchmark. OdbcConnection owns an environment handle and a
 * connection handle, runs one-off SQL and switches autocommit for a transaction. OdbcStatement
 * prepares SQL once and binds parameters to caller-owned storage, which the driver reads at each
 * Execute, so that storage must outlive the executions. PositionalSql turns named markers into the
 * '?' marks OdbcStatement expects and collects their names in order, so the caller can bind by
 * index. Failures throw std::runtime_error carrying the first diagnostic record.
 */
#include "kestrel_bench/odbc_connection.h"

#include <cctype>
#include <stdexcept>

namespace kestrel_bench {

namespace {

// The first diagnostic record of the handle, for an error message.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  // The buffer holds five state characters plus the terminator; zeroing both buffers keeps the
  // strings terminated if the driver writes less.
  SQLCHAR state[6] = {0};
  SQLCHAR message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof(message),
                                   &length))) {
    return "no diagnostics";
  }
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

void Check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  if (!SQL_SUCCEEDED(result)) {
    throw std::runtime_error(what + " failed: " + Diagnostics(type, handle));
  }
}

}  // namespace

OdbcConnection::OdbcConnection(const std::string& server, const std::string& database) {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
    throw std::runtime_error("cannot allocate an ODBC environment");
  }
  // ODBC 3 behaviour is set on the environment before a connection handle is allocated from it.
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                0);
  Check(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_), SQL_HANDLE_ENV,
        environment_, "SQLAllocHandle");
  // The driver is named in the string, so no DSN is needed, and Trusted_Connection asks for
  // Windows authentication instead of a password.
  std::string text =
      "Driver={ODBC Driver 13 for SQL Server};Server=" + server + ";Trusted_Connection=Yes;";
  // The API takes a non-const SQLCHAR pointer, hence the modifiable copy; SQL_NTS marks it as
  // null-terminated, and no prompt is ever shown.
  Check(SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(&text[0]),
                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, connection_, "connect to " + server);
  // Every later statement on this connection runs in `database`.
  ExecuteDirect("USE " + database + ";");
}

OdbcConnection::~OdbcConnection() {
  SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

void OdbcConnection::ExecuteDirect(const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement), SQL_HANDLE_DBC, connection_,
        "SQLAllocHandle");
  // The copy exists because SQLExecDirect takes a non-const pointer.
  std::string text = sql;
  const SQLRETURN result =
      SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS);
  // SQL_NO_DATA, as from an UPDATE or DELETE that touches no rows, is not treated as an error. The
  // diagnostics are read before the handle is freed, because they belong to that handle.
  const std::string error = SQL_SUCCEEDED(result) || result == SQL_NO_DATA
                                ? ""
                                : Diagnostics(SQL_HANDLE_STMT, statement);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  if (!error.empty()) throw std::runtime_error(sql + " failed: " + error);
}

void OdbcConnection::Begin() {
  // With autocommit off, the following statements form one transaction that lasts until Commit.
  Check(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, connection_, "autocommit off");
}

void OdbcConnection::Commit() {
  // Commits first, then restores autocommit, so later statements commit one by one again.
  Check(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT), SQL_HANDLE_DBC, connection_,
        "commit");
  Check(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
        SQL_HANDLE_DBC, connection_, "autocommit on");
}

void TextParameter::Set(const std::string& ascii) {
  // Text longer than 1024 units is cut there. Each byte becomes one SQLWCHAR, which is right only
  // for ASCII. The length is in bytes, so "ABC" gives 6 with a 2-byte SQLWCHAR.
  const size_t size = std::min(ascii.size(), sizeof(data) / sizeof(data[0]));
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(ascii[i]);
  length = static_cast<SQLLEN>(size * sizeof(SQLWCHAR));
}

OdbcStatement::OdbcStatement(const OdbcConnection& connection, const std::string& sql)
    : sql_(sql) {
  Check(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &statement_), SQL_HANDLE_DBC,
        connection.handle(), "SQLAllocHandle");
  std::string text = sql;
  // Preparing once lets every Execute reuse the prepared statement; the copy is needed for the
  // non-const pointer.
  Check(SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS), SQL_HANDLE_STMT,
        statement_, "prepare " + sql);
}

OdbcStatement::~OdbcStatement() { SQLFreeHandle(SQL_HANDLE_STMT, statement_); }

void OdbcStatement::Bind(int index, TextParameter* text) {
  // The column size is the buffer's capacity in characters and the buffer length its size in
  // bytes; the driver reads text->length at each execute for the actual byte count.
  const SQLULEN size = sizeof(text->data) / sizeof(text->data[0]);
  Check(SQLBindParameter(statement_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT,
                         SQL_C_WCHAR, SQL_WVARCHAR, size, 0, text->data, sizeof(text->data),
                         &text->length),
        SQL_HANDLE_STMT, statement_, "bind text");
}

void OdbcStatement::Bind(int index, SQLINTEGER* value) {
  // A null indicator pointer means the integer is never sent as NULL.
  Check(SQLBindParameter(statement_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT,
                         SQL_C_SLONG, SQL_INTEGER, 0, 0, value, 0, nullptr),
        SQL_HANDLE_STMT, statement_, "bind integer");
}

void OdbcStatement::Bind(int index, TimeParameter* time) {
  // Column size 23 with 3 fraction digits fits 'YYYY-MM-DD hh:mm:ss.fff' (23 characters); setting
  // length to SQL_NULL_DATA sends NULL.
  Check(SQLBindParameter(statement_, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT,
                         SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &time->value, 0,
                         &time->length),
        SQL_HANDLE_STMT, statement_, "bind datetime");
}

void OdbcStatement::Execute(SQLINTEGER* result) {
  const SQLRETURN executed = SQLExecute(statement_);
  // Pass result only for a statement that returns a row; otherwise the fetch below throws.
  if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA) {
    throw std::runtime_error(sql_ + " failed: " + Diagnostics(SQL_HANDLE_STMT, statement_));
  }
  if (result == nullptr) return;
  SQLLEN indicator = 0;
  Check(SQLFetch(statement_), SQL_HANDLE_STMT, statement_, "fetch " + sql_);
  Check(SQLGetData(statement_, 1, SQL_C_SLONG, result, 0, &indicator), SQL_HANDLE_STMT,
        statement_, "read " + sql_);
  // Closing the cursor lets the same prepared statement run again.
  SQLCloseCursor(statement_);
}

std::string PositionalSql(const std::string& sql, std::vector<std::string>* names) {
  std::string positional;
  for (size_t i = 0; i < sql.size(); ++i) {
    // A ':' not followed by a letter or '_' is copied unchanged, so a time such as '12:30' stays
    // as written.
    if (sql[i] != ':' || i + 1 == sql.size() || !(std::isalpha(sql[i + 1]) || sql[i + 1] == '_')) {
      positional += sql[i];
      continue;
    }
    size_t end = i + 1;
    while (end < sql.size() && (std::isalnum(sql[end]) || sql[end] == '_')) ++end;
    names->push_back(sql.substr(i + 1, end - i - 1));
    positional += '?';
    // Example: "a = :id_1 AND b" becomes "a = ? AND b" and appends "id_1"; i moves to the name's
    // last character, so the loop's ++i resumes just after it.
    i = end - 1;
  }
  return positional;
}

}  // namespace kestrel_bench
