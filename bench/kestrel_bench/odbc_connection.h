#pragma once

// One raw ODBC connection through unixODBC and a statement prepared on it,
// with parameters bound once at fixed addresses: the least a client of the
// SQL Server stand-in can do per statement. Every failure throws
// std::runtime_error with the driver's diagnostics.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace kestrel_bench {

class OdbcConnection {
 public:
  // Connects to `server` (e.g. "localhost\VAVIVIRAZO") with Windows
  // authentication through the stand-in's driver, then uses `database`.
  OdbcConnection(const std::string& server, const std::string& database);
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  void ExecuteDirect(const std::string& sql);
  // A transaction as soci runs one: autocommit off, then a commit through
  // SQLEndTran and autocommit on again.
  void Begin();
  void Commit();

  SQLHDBC handle() const { return connection_; }

 private:
  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
};

// A text parameter in UTF-16 at a fixed address.
struct TextParameter {
  SQLWCHAR data[1024];
  SQLLEN length = 0;  // in bytes, or SQL_NULL_DATA
  void Set(const std::string& ascii);
};

// A datetime parameter, NULL when `length` is SQL_NULL_DATA.
struct TimeParameter {
  SQL_TIMESTAMP_STRUCT value{};
  SQLLEN length = sizeof(SQL_TIMESTAMP_STRUCT);
};

class OdbcStatement {
 public:
  // Prepares `sql`, whose parameters are '?' marks.
  OdbcStatement(const OdbcConnection& connection, const std::string& sql);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // Parameters are numbered from 1 in the order of their marks.
  void Bind(int index, TextParameter* text);
  void Bind(int index, SQLINTEGER* value);
  void Bind(int index, TimeParameter* time);

  // Runs the statement; one that gives a row reads its first column as an
  // integer into `result` (when given) and closes the cursor.
  void Execute(SQLINTEGER* result = nullptr);

 private:
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  std::string sql_;
};

// `sql` with each ":name" turned into '?', the names appended to `names`
// in order, as soci does before it prepares a statement.
std::string PositionalSql(const std::string& sql, std::vector<std::string>* names);

}  // namespace kestrel_bench
