// ODBC entry points: allocating and freeing handles, environment attributes.
//
// Every entry point clears its handle's diagnostics first, as ODBC asks, and
// calls only the driver's own functions: under unixODBC an ODBC name called
// from inside the driver would reach the driver manager instead.

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/sqlserver/handles.h"
#include "platform/sqlserver/statement.h"

using platform::sqlserver::AsConnection;
using platform::sqlserver::AsEnvironment;
using platform::sqlserver::AsStatement;
using platform::sqlserver::Connection;
using platform::sqlserver::DriverError;
using platform::sqlserver::Environment;
using platform::sqlserver::Statement;

namespace {

SQLRETURN AllocConnection(SQLHANDLE input, SQLHANDLE* output) {
  Environment* env = AsEnvironment(input);
  if (env == nullptr) return SQL_INVALID_HANDLE;
  env->diagnostics.Clear();
  *output = new (std::nothrow) Connection(env);
  if (*output == nullptr) return env->diagnostics.Fail(DriverError("HY001", "Memory allocation error."));
  return SQL_SUCCESS;
}

SQLRETURN AllocStatement(SQLHANDLE input, SQLHANDLE* output) {
  Connection* connection = AsConnection(input);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  if (!connection->connected) {
    return connection->diagnostics.Fail(DriverError("08003", "Connection not open."));
  }
  Statement* statement = new (std::nothrow) Statement(connection);
  if (statement == nullptr) {
    return connection->diagnostics.Fail(DriverError("HY001", "Memory allocation error."));
  }
  connection->statements.push_back(statement);
  *output = statement;
  return SQL_SUCCESS;
}

SQLRETURN FreeStatement(Statement* statement) {
  std::vector<Statement*>& list = statement->connection()->statements;
  list.erase(std::remove(list.begin(), list.end(), statement), list.end());
  delete statement;
  return SQL_SUCCESS;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle) {
  if (OutputHandle == nullptr) return SQL_ERROR;
  *OutputHandle = SQL_NULL_HANDLE;
  switch (HandleType) {
    case SQL_HANDLE_ENV:
      *OutputHandle = new (std::nothrow) Environment();
      return *OutputHandle != nullptr ? SQL_SUCCESS : SQL_ERROR;
    case SQL_HANDLE_DBC: return AllocConnection(InputHandle, OutputHandle);
    case SQL_HANDLE_STMT: return AllocStatement(InputHandle, OutputHandle);
    default: {
      Connection* connection = AsConnection(InputHandle);
      if (connection == nullptr) return SQL_INVALID_HANDLE;
      connection->diagnostics.Clear();
      return connection->diagnostics.Fail(DriverError("HYC00", "Descriptor handles are not supported."));
    }
  }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
  switch (HandleType) {
    case SQL_HANDLE_ENV: {
      Environment* env = AsEnvironment(Handle);
      if (env == nullptr) return SQL_INVALID_HANDLE;
      delete env;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
      Connection* connection = AsConnection(Handle);
      if (connection == nullptr) return SQL_INVALID_HANDLE;
      connection->diagnostics.Clear();
      if (connection->connected) {
        return connection->diagnostics.Fail(DriverError("HY010", "Function sequence error."));
      }
      delete connection;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
      Statement* statement = AsStatement(Handle);
      if (statement == nullptr) return SQL_INVALID_HANDLE;
      return FreeStatement(statement);
    }
    default: return SQL_INVALID_HANDLE;
  }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  Statement* statement = AsStatement(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  statement->diagnostics.Clear();
  if (Option == SQL_DROP) return FreeStatement(statement);
  return statement->FreeStmt(Option);
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER /*StringLength*/) {
  Environment* env = AsEnvironment(EnvironmentHandle);
  if (env == nullptr) return SQL_INVALID_HANDLE;
  env->diagnostics.Clear();
  const auto number = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(Value));
  switch (Attribute) {
    case SQL_ATTR_ODBC_VERSION: env->odbc_version = number; return SQL_SUCCESS;
    case SQL_ATTR_OUTPUT_NTS:
      if (number == SQL_TRUE) return SQL_SUCCESS;
      return env->diagnostics.Fail(DriverError("HYC00", "Optional feature not implemented."));
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH: return SQL_SUCCESS;  // pooling is the driver manager's business
    default: return env->diagnostics.Fail(DriverError("HY092", "Invalid attribute/option identifier."));
  }
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER /*BufferLength*/, SQLINTEGER* StringLength) {
  Environment* env = AsEnvironment(EnvironmentHandle);
  if (env == nullptr) return SQL_INVALID_HANDLE;
  env->diagnostics.Clear();
  SQLUINTEGER number = 0;
  switch (Attribute) {
    case SQL_ATTR_ODBC_VERSION: number = static_cast<SQLUINTEGER>(env->odbc_version); break;
    case SQL_ATTR_OUTPUT_NTS: number = SQL_TRUE; break;
    case SQL_ATTR_CONNECTION_POOLING: number = SQL_CP_OFF; break;
    case SQL_ATTR_CP_MATCH: number = SQL_CP_STRICT_MATCH; break;
    default: return env->diagnostics.Fail(DriverError("HY092", "Invalid attribute/option identifier."));
  }
  if (Value != nullptr) *static_cast<SQLUINTEGER*>(Value) = number;
  if (StringLength != nullptr) *StringLength = sizeof(number);
  return SQL_SUCCESS;
}

}  // extern "C"
