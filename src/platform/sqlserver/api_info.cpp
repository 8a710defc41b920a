// ODBC entry points: SQLGetInfo and SQLGetFunctions.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>

#include "platform/sqlserver/driver_info.h"
#include "platform/sqlserver/handles.h"
#include "platform/sqlserver/odbc_text.h"

using platform::sqlserver::AsConnection;
using platform::sqlserver::Connection;
using platform::sqlserver::DriverError;
using platform::sqlserver::InfoContext;
using platform::sqlserver::InfoValue;
using platform::sqlserver::TextOutput;

namespace {

// The functions the driver exports (the W forms share their ids).
const SQLUSMALLINT kFunctions[] = {
    SQL_API_SQLALLOCHANDLE,    SQL_API_SQLFREEHANDLE,    SQL_API_SQLFREESTMT,    SQL_API_SQLSETENVATTR,
    SQL_API_SQLGETENVATTR,     SQL_API_SQLDRIVERCONNECT, SQL_API_SQLDISCONNECT,  SQL_API_SQLSETCONNECTATTR,
    SQL_API_SQLGETCONNECTATTR, SQL_API_SQLENDTRAN,       SQL_API_SQLGETINFO,     SQL_API_SQLGETFUNCTIONS,
    SQL_API_SQLPREPARE,        SQL_API_SQLEXECDIRECT,    SQL_API_SQLEXECUTE,     SQL_API_SQLBINDPARAMETER,
    SQL_API_SQLNUMPARAMS,      SQL_API_SQLNUMRESULTCOLS, SQL_API_SQLDESCRIBECOL, SQL_API_SQLCOLATTRIBUTE,
    SQL_API_SQLROWCOUNT,       SQL_API_SQLSETSTMTATTR,   SQL_API_SQLGETSTMTATTR, SQL_API_SQLCLOSECURSOR,
    SQL_API_SQLMORERESULTS,    SQL_API_SQLBINDCOL,       SQL_API_SQLFETCH,       SQL_API_SQLGETDATA,
    SQL_API_SQLGETDIAGREC,     SQL_API_SQLGETDIAGFIELD,
};

bool Exported(SQLUSMALLINT id) {
  for (SQLUSMALLINT function : kFunctions) {
    if (function == id) return true;
  }
  return false;
}

InfoContext ContextOf(const Connection& connection) {
  InfoContext context;
  context.server = connection.login.server;
  context.database = connection.session.database();
  context.user = connection.login.user;
  return context;
}

// Writes a non-text value; text goes through `write_text`.
template <typename WriteText>
SQLRETURN GetInfo(SQLHDBC hdbc, SQLUSMALLINT info_type, SQLPOINTER value, SQLSMALLINT buffer_length,
                  SQLSMALLINT* string_length, WriteText write_text) {
  Connection* connection = AsConnection(hdbc);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  InfoValue info;
  if (!platform::sqlserver::LookUpInfo(info_type, ContextOf(*connection), &info)) {
    return connection->diagnostics.Fail(DriverError("HY096", "Information type out of range."));
  }
  if (info.kind == InfoValue::Kind::kSmallInt) {
    if (value != nullptr) *static_cast<SQLUSMALLINT*>(value) = static_cast<SQLUSMALLINT>(info.number);
    if (string_length != nullptr) *string_length = sizeof(SQLUSMALLINT);
    return SQL_SUCCESS;
  }
  if (info.kind == InfoValue::Kind::kInteger) {
    if (value != nullptr) *static_cast<SQLUINTEGER*>(value) = info.number;
    if (string_length != nullptr) *string_length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
  }
  const TextOutput out = write_text(info.text, value, buffer_length);
  if (string_length != nullptr) *string_length = static_cast<SQLSMALLINT>(out.length);
  if (!out.truncated) return SQL_SUCCESS;
  connection->diagnostics.Add(DriverError("01004", "String data, right truncated."));
  return SQL_SUCCESS_WITH_INFO;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
  return GetInfo(ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength,
                 platform::sqlserver::WriteNarrow);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
  return GetInfo(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue,
                 platform::sqlserver::WriteWideBytes);
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
                                  SQLUSMALLINT* Supported) {
  Connection* connection = AsConnection(ConnectionHandle);
  if (connection == nullptr) return SQL_INVALID_HANDLE;
  connection->diagnostics.Clear();
  if (Supported == nullptr)
    return connection->diagnostics.Fail(DriverError("HY009", "Invalid use of null pointer."));
  if (FunctionId == SQL_API_ODBC3_ALL_FUNCTIONS) {
    std::memset(Supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
    for (SQLUSMALLINT id : kFunctions) Supported[id >> 4] |= static_cast<SQLUSMALLINT>(1 << (id & 0xF));
    return SQL_SUCCESS;
  }
  if (FunctionId == SQL_API_ALL_FUNCTIONS) {
    std::memset(Supported, 0, sizeof(SQLUSMALLINT) * 100);
    for (SQLUSMALLINT id : kFunctions) {
      if (id < 100) Supported[id] = SQL_TRUE;
    }
    return SQL_SUCCESS;
  }
  *Supported = Exported(FunctionId) ? SQL_TRUE : SQL_FALSE;
  return SQL_SUCCESS;
}

}  // extern "C"
