#pragma once

// The driver's environment, connection and statement handles.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sqlserver/diagnostics.h"
#include "platform/sqlserver/login.h"
#include "platform/sqlserver/session.h"

namespace platform {
namespace sqlserver {

// Each handle begins with its kind, so that a handle of another kind is
// refused as SQL_INVALID_HANDLE instead of being misread.
enum class HandleKind : uint32_t {
  kFreed = 0,
  kEnvironment = 0x4b53454e,
  kConnection = 0x4b534443,
  kStatement = 0x4b535354,
};

struct Handle {
  explicit Handle(HandleKind k) : kind(k) {}
  ~Handle() { kind = HandleKind::kFreed; }
  HandleKind kind;
  Diagnostics diagnostics;
};

struct Environment : Handle {
  Environment() : Handle(HandleKind::kEnvironment) {}
  SQLINTEGER odbc_version = SQL_OV_ODBC3;
};

class Statement;

struct Connection : Handle {
  explicit Connection(Environment* env) : Handle(HandleKind::kConnection), environment(env) {}
  Environment* environment;
  Session session;
  Login login;
  bool connected = false;
  // The server ended it (LoseConnection).
  bool lost = false;
  std::vector<Statement*> statements;
  SQLUINTEGER login_timeout = 0;
  SQLUINTEGER connection_timeout = 0;
  SQLUINTEGER txn_isolation = SQL_TXN_SERIALIZABLE;
};

Environment* AsEnvironment(SQLHANDLE handle);
Connection* AsConnection(SQLHANDLE handle);
Statement* AsStatement(SQLHANDLE handle);
// The handle of `handle_type` (SQL_HANDLE_ENV, _DBC, _STMT), or null.
Handle* AsHandle(SQLSMALLINT handle_type, SQLHANDLE handle);

// Connects with a connection string; `completed` receives the string the
// connection was made with. "DSN=<name>" adds the attributes of that data
// source that the string does not give (AddDataSourceAttributes).
SQLRETURN Connect(Connection* connection, const std::string& text, std::string* completed);
// Connects to a data source as SQLConnect does; a non-empty user or password
// overrides the data source's UID or PWD.
SQLRETURN ConnectToDataSource(Connection* connection, const std::string& dsn, const std::string& user,
                              const std::string& password);
// Frees the connection's statements and closes its session.
SQLRETURN Disconnect(Connection* connection);
// The server ends the connection, as after a fatal error: its open
// transaction rolls back, and every later call on it fails with
// LinkFailure until it is disconnected.
void LoseConnection(Connection* connection);
// 08S01: what a call on a connection that the server ended gets.
DiagRecord LinkFailure();

}  // namespace sqlserver
}  // namespace platform
