#include "platform/sqlserver/handles.h"

#include <map>

#include "platform/sqlserver/connection_string.h"
#include "platform/sqlserver/data_source.h"
#include "platform/sqlserver/statement.h"

namespace platform {
namespace sqlserver {

namespace {

Handle* Checked(SQLHANDLE handle, HandleKind kind) {
  Handle* base = static_cast<Handle*>(handle);
  return base != nullptr && base->kind == kind ? base : nullptr;
}

// Database= names the database the connection starts in, as with SQL
// Server; without it the connection starts in master.
bool UseInitialDatabase(Session& session, const std::map<std::string, std::string>& pairs,
                        DiagRecord* error) {
  const auto database = pairs.find("database");
  if (database == pairs.end() || database->second.empty()) return true;
  if (session.Use(database->second, error)) return true;
  session.Close();
  *error = ServerError("42000", 4060,
                       "Cannot open database \"" + database->second +
                           "\" requested by the login. The login failed.");
  return false;
}

SQLRETURN LogInAndOpen(Connection* connection, const std::map<std::string, std::string>& pairs) {
  if (connection->connected) {
    return connection->diagnostics.Fail(DriverError("08002", "Connection name in use."));
  }
  DiagRecord error;
  if (!LogIn(pairs, &connection->login, &error) ||
      !connection->session.Open(connection->login.instance_folder, &error) ||
      !UseInitialDatabase(connection->session, pairs, &error)) {
    return connection->diagnostics.Fail(error);
  }
  connection->connected = true;
  return SQL_SUCCESS;
}

}  // namespace

Environment* AsEnvironment(SQLHANDLE handle) {
  return static_cast<Environment*>(Checked(handle, HandleKind::kEnvironment));
}

Connection* AsConnection(SQLHANDLE handle) {
  return static_cast<Connection*>(Checked(handle, HandleKind::kConnection));
}

Statement* AsStatement(SQLHANDLE handle) {
  return static_cast<Statement*>(Checked(handle, HandleKind::kStatement));
}

Handle* AsHandle(SQLSMALLINT handle_type, SQLHANDLE handle) {
  switch (handle_type) {
    case SQL_HANDLE_ENV: return AsEnvironment(handle);
    case SQL_HANDLE_DBC: return AsConnection(handle);
    case SQL_HANDLE_STMT: return AsStatement(handle);
    default: return nullptr;
  }
}

SQLRETURN Connect(Connection* connection, const std::string& text, std::string* completed) {
  std::map<std::string, std::string> pairs;
  if (!ParseConnectionString(text, &pairs)) {
    return connection->diagnostics.Fail(
        DriverError("08001", "The connection string has a '{' without its closing '}'."));
  }
  const auto dsn = pairs.find("dsn");
  if (dsn != pairs.end()) AddDataSourceAttributes(dsn->second, &pairs);
  const SQLRETURN rc = LogInAndOpen(connection, pairs);
  if (SQL_SUCCEEDED(rc)) *completed = text;
  return rc;
}

SQLRETURN ConnectToDataSource(Connection* connection, const std::string& dsn, const std::string& user,
                              const std::string& password) {
  // The user and password given with the call override those of the data
  // source; left empty, the data source's stand.
  std::map<std::string, std::string> pairs;
  if (!user.empty()) pairs.emplace("uid", user);
  if (!password.empty()) pairs.emplace("pwd", password);
  AddDataSourceAttributes(dsn, &pairs);
  return LogInAndOpen(connection, pairs);
}

SQLRETURN Disconnect(Connection* connection) {
  // ODBC frees a connection's statements with it.
  for (Statement* statement : connection->statements) delete statement;
  connection->statements.clear();
  connection->session.Close();
  connection->connected = false;
  connection->lost = false;
  return SQL_SUCCESS;
}

void LoseConnection(Connection* connection) {
  // The statements not yet freed keep the closed database open: its
  // transaction must not outlive the connection in them.
  DiagRecord ignored;
  connection->session.EndTransaction(false, &ignored);
  connection->session.Close();
  connection->lost = true;
}

DiagRecord LinkFailure() {
  DiagRecord record = DriverError("08S01", "Communication link failure");
  record.native_error = 10054;  // the connection was reset by the other side
  return record;
}

}  // namespace sqlserver
}  // namespace platform
