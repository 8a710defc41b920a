#pragma once

// The T-SQL that the system sends and SQLite does not speak, turned into
// what SQLite runs:
//   USE <db>;                                    -> switch the session's database
//   INSERT ... OUTPUT INSERTED.<col> VALUES (...) -> INSERT ... VALUES (...) RETURNING <col>
//   N'text'                                      -> 'text'
//   LEN(x)                                       -> length(rtrim(x, ' '))
//   IDENTITY(1,1) and nvarchar(n) in column definitions, as tsql_create_table.h says
//   RAISERROR(N'text', severity, state) [WITH LOG] -> raised by the driver itself
// Everything else goes to SQLite unchanged.

#include <string>

#include "platform/sqlserver/diagnostics.h"

namespace platform {
namespace sqlserver {

struct Translation {
  enum class Kind { kSql, kUse, kRaiseError };
  Kind kind = Kind::kSql;
  std::string database;  // kUse: the database named, unquoted
  std::string sql;       // kSql: the statement for SQLite
  std::string message;   // kRaiseError: the text raised
  int severity = 0;      // kRaiseError
};

// From this severity on, an error ends the connection that raised it.
constexpr int kFatalSeverity = 20;

// Fails with 42000 for a USE statement that names no database or is followed
// by more text (as the server's parser would), for a RAISERROR of another
// form than the one above or of a fatal severity without WITH LOG, and for
// an IDENTITY the stand-in cannot keep as the server does.
bool TranslateTsql(const std::string& text, Translation* translation, DiagRecord* error);

}  // namespace sqlserver
}  // namespace platform
