#include "platform/sqlserver/handles.h"

#include <map>

#include "platform/sqlserver/connection_string.h"
#include "platform/sqlserver/statement.h"

namespace platform {
namespace sqlserver {

namespace {

Handle* Checked(SQLHANDLE handle, HandleKind kind) {
  Handle* base = static_cast<Handle*>(handle);
  return base != nullptr && base->kind == kind ? base : nullptr;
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
  if (connection->connected) {
    return connection->diagnostics.Fail(DriverError("08002", "Connection name in use."));
  }
  std::map<std::string, std::string> pairs;
  if (!ParseConnectionString(text, &pairs)) {
    return connection->diagnostics.Fail(
        DriverError("08001", "The connection string has a '{' without its closing '}'."));
  }
  DiagRecord error;
  if (!LogIn(pairs, &connection->login, &error) ||
      !connection->session.Open(connection->login.instance_folder, &error)) {
    return connection->diagnostics.Fail(error);
  }
  connection->connected = true;
  *completed = text;
  return SQL_SUCCESS;
}

SQLRETURN Disconnect(Connection* connection) {
  // ODBC frees a connection's statements with it.
  for (Statement* statement : connection->statements) delete statement;
  connection->statements.clear();
  connection->session.Close();
  connection->connected = false;
  return SQL_SUCCESS;
}

}  // namespace sqlserver
}  // namespace platform
