#include "platform/sqlserver/sqlite_errors.h"

#include <sqlite3.h>

namespace platform {
namespace sqlserver {

namespace {

// The text after `prefix` when `message` starts with it.
bool After(const std::string& message, const std::string& prefix, std::string* rest) {
  if (message.compare(0, prefix.size(), prefix) != 0) return false;
  *rest = message.substr(prefix.size());
  return true;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

DiagRecord ConstraintError(int extended_code, const std::string& message) {
  std::string rest;
  // The schema names its size checks "<column>_length".
  if (extended_code == SQLITE_CONSTRAINT_CHECK && EndsWith(message, "_length")) {
    return ServerError("22001", 8152, "String or binary data would be truncated.");
  }
  if (extended_code == SQLITE_CONSTRAINT_NOTNULL && After(message, "NOT NULL constraint failed: ", &rest)) {
    const size_t dot = rest.find('.');
    const std::string table = rest.substr(0, dot);
    const std::string column = dot == std::string::npos ? rest : rest.substr(dot + 1);
    return ServerError("23000", 515,
                       "Cannot insert the value NULL into column '" + column + "', table '" + table +
                           "'; column does not allow nulls. The statement has been terminated.");
  }
  if (extended_code == SQLITE_CONSTRAINT_FOREIGNKEY) {
    return ServerError("23000", 547, "The statement conflicted with a FOREIGN KEY constraint.");
  }
  if (extended_code == SQLITE_CONSTRAINT_UNIQUE || extended_code == SQLITE_CONSTRAINT_PRIMARYKEY) {
    return ServerError("23000", 2627, "Violation of a UNIQUE KEY constraint (" + message + ").");
  }
  return ServerError("23000", 547, "The statement conflicted with a constraint (" + message + ").");
}

}  // namespace

DiagRecord TranslateSqliteError(int extended_code, const std::string& message) {
  std::string rest;
  if (After(message, "no such table: ", &rest)) {
    return ServerError("42S02", 208, "Invalid object name '" + rest + "'.");
  }
  if (After(message, "no such column: ", &rest)) {
    return ServerError("42S22", 207, "Invalid column name '" + rest + "'.");
  }
  if (After(message, "near \"", &rest) && EndsWith(rest, "\": syntax error")) {
    return ServerError("42000", 102, "Incorrect syntax near '" + rest.substr(0, rest.size() - 15) + "'.");
  }
  const int primary = extended_code & 0xFF;
  switch (primary) {
    case SQLITE_CONSTRAINT: return ConstraintError(extended_code, message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ServerError("HYT00", 1222, "Lock request time out period exceeded.");
    case SQLITE_ERROR:  // what SQLite cannot compile: T-SQL it does not know, wrong names
      return ServerError("42000", 50000, message);
    case SQLITE_FULL:  // the disk, or the database's size limit
      return ServerError("42000", 1105,
                         "Could not allocate space for object in database because the 'PRIMARY' "
                         "filegroup is full.");
    default: return ServerError("HY000", 50000, message);
  }
}

}  // namespace sqlserver
}  // namespace platform
