// ODBC entry points: connecting, connection attributes, transactions.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <string>

#include "platform/sqlserver/handles.h"
#include "platform/sqlserver/odbc_text.h"

using platform::sqlserver::AsConnection;
using platform::sqlserver::Connection;
using platform::sqlserver::DiagRecord;
using platform::sqlserver::DriverError;
using platform::sqlserver::LinkFailure;
using platform::sqlserver::TextOutput;

namespace {

// The driver never prompts: missing or refused connection data fails the
// call whatever completion the application asked for.
SQLRETURN DriverConnect(Connection* connection, const std::string& text, std::string* completed) {
  connection->diagnostics.Clear();
  return platform::sqlserver::Connect(connection, text, completed);
}

SQLRETURN WithTruncation(Connection* connection, SQLRETURN rc, const TextOutput& out) {
  if (rc != SQL_SUCCESS || !out.truncated) return rc;
  connection->diagnostics.Add(DriverError("01004", "String data, right truncated."));
  return SQL_SUCCESS_WITH_INFO;
}

SQLUINTEGER AsUinteger(SQLPOINTER value) {
  return static_cast<SQLUINTEGER>(reinterpret_cast<uintptr_t>(value));
}

}  // namespace

extern "C" {

// Connecting to a data source of odbc.ini by its name, as "isql DSN" does.
SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1,
                             SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication,
                             SQLSMALLINT NameLength3) {
  Connection* connection = AsConnection(ConnectionHandle);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  return platform::sqlserver::ConnectToDataSource(connection,
                                                  platform::sqlserver::NarrowInput(ServerName, NameLength1),
                                                  platform::sqlserver::NarrowInput(UserName, NameLength2),
                                                  platform::sqlserver::NarrowInput(Authentication, NameLength3));
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC ConnectionHandle, SQLWCHAR* ServerName, SQLSMALLINT NameLength1,
                              SQLWCHAR* UserName, SQLSMALLINT NameLength2, SQLWCHAR* Authentication,
                              SQLSMALLINT NameLength3) {
  Connection* connection = AsConnection(ConnectionHandle);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  return platform::sqlserver::ConnectToDataSource(connection,
                                                  platform::sqlserver::WideInput(ServerName, NameLength1),
                                                  platform::sqlserver::WideInput(UserName, NameLength2),
                                                  platform::sqlserver::WideInput(Authentication, NameLength3));
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND /*hwnd*/, SQLCHAR* szConnStrIn,
                                   SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                   SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                   SQLUSMALLINT /*fDriverCompletion*/) {
  Connection* connection = AsConnection(hdbc);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  std::string completed;
  const SQLRETURN rc =
      DriverConnect(connection, platform::sqlserver::NarrowInput(szConnStrIn, cbConnStrIn), &completed);
  if (!SQL_SUCCEEDED(rc)) return rc;
  const TextOutput out = platform::sqlserver::WriteNarrow(completed, szConnStrOut, cbConnStrOutMax);
  if (pcbConnStrOut != nullptr) *pcbConnStrOut = static_cast<SQLSMALLINT>(out.length);
  return WithTruncation(connection, rc, out);
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND /*hwnd*/, SQLWCHAR* szConnStrIn,
                                    SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
                                    SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                    SQLUSMALLINT /*fDriverCompletion*/) {
  Connection* connection = AsConnection(hdbc);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  std::string completed;
  const SQLRETURN rc =
      DriverConnect(connection, platform::sqlserver::WideInput(szConnStrIn, cbConnStrIn), &completed);
  if (!SQL_SUCCEEDED(rc)) return rc;
  const TextOutput out = platform::sqlserver::WriteWideChars(completed, szConnStrOut, cbConnStrOutMax);
  if (pcbConnStrOut != nullptr) *pcbConnStrOut = static_cast<SQLSMALLINT>(out.length);
  return WithTruncation(connection, rc, out);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
  Connection* connection = AsConnection(ConnectionHandle);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  if (!connection->connected)
    return connection->diagnostics.Fail(DriverError("08003", "Connection not open."));
  return platform::sqlserver::Disconnect(connection);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER /*StringLength*/) {
  Connection* connection = AsConnection(ConnectionHandle);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  switch (Attribute) {
    case SQL_ATTR_AUTOCOMMIT: {
      if (connection->lost) return connection->diagnostics.Fail(LinkFailure());
      DiagRecord error;
      if (!connection->session.SetAutocommit(AsUinteger(Value) == SQL_AUTOCOMMIT_ON, &error)) {
        return connection->diagnostics.Fail(error);
      }
      return SQL_SUCCESS;
    }
    case SQL_ATTR_LOGIN_TIMEOUT: connection->login_timeout = AsUinteger(Value); return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_TIMEOUT: connection->connection_timeout = AsUinteger(Value); return SQL_SUCCESS;
    case SQL_ATTR_TXN_ISOLATION: connection->txn_isolation = AsUinteger(Value); return SQL_SUCCESS;
    case SQL_ATTR_ANSI_APP: return SQL_SUCCESS;  // the driver manager says which side the application is on
    default: return connection->diagnostics.Fail(DriverError("HYC00", "Optional feature not implemented."));
  }
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER /*BufferLength*/, SQLINTEGER* StringLength) {
  Connection* connection = AsConnection(ConnectionHandle);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  SQLUINTEGER number = 0;
  switch (Attribute) {
    case SQL_ATTR_AUTOCOMMIT:
      number = connection->session.autocommit() ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
      break;
    case SQL_ATTR_CONNECTION_DEAD:
      number = connection->connected && !connection->lost ? SQL_CD_FALSE : SQL_CD_TRUE;
      break;
    case SQL_ATTR_LOGIN_TIMEOUT: number = connection->login_timeout; break;
    case SQL_ATTR_CONNECTION_TIMEOUT: number = connection->connection_timeout; break;
    case SQL_ATTR_TXN_ISOLATION: number = connection->txn_isolation; break;
    default: return connection->diagnostics.Fail(DriverError("HYC00", "Optional feature not implemented."));
  }
  if (Value != nullptr) *static_cast<SQLUINTEGER*>(Value) = number;
  if (StringLength != nullptr) *StringLength = sizeof(number);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
  if (HandleType != SQL_HANDLE_DBC) {
    // The driver manager ends an environment's transactions connection by connection.
    return SQL_INVALID_HANDLE;
  }
  Connection* connection = AsConnection(Handle);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  if (CompletionType != SQL_COMMIT && CompletionType != SQL_ROLLBACK) {
    return connection->diagnostics.Fail(DriverError("HY012", "Invalid transaction operation code."));
  }
  if (connection->lost) return connection->diagnostics.Fail(LinkFailure());
  DiagRecord error;
  if (!connection->session.EndTransaction(CompletionType == SQL_COMMIT, &error)) {
    return connection->diagnostics.Fail(error);
  }
  return SQL_SUCCESS;
}

}  // extern "C"
