// ODBC entry points: SQLGetDiagRec and SQLGetDiagField. These read a
// handle's diagnostics and so never clear them.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

#include "platform/sqlserver/handles.h"
#include "platform/sqlserver/odbc_text.h"
#include "platform/sqlserver/statement.h"

using platform::sqlserver::AsHandle;
using platform::sqlserver::AsStatement;
using platform::sqlserver::DiagRecord;
using platform::sqlserver::Handle;
using platform::sqlserver::TextOutput;

namespace {

// The record `number` (1-based) of a handle, or null.
const DiagRecord* Record(const Handle* handle, SQLSMALLINT number) {
  const auto& records = handle->diagnostics.records();
  if (number < 1 || static_cast<size_t>(number) > records.size()) return nullptr;
  return &records[number - 1];
}

template <typename WriteText>
SQLRETURN GetDiagRec(SQLSMALLINT handle_type, SQLHANDLE handle_pointer, SQLSMALLINT number,
                     SQLPOINTER sqlstate, SQLINTEGER* native_error, SQLPOINTER message,
                     SQLSMALLINT buffer_length, SQLSMALLINT* text_length, WriteText write_text) {
  const Handle* handle = AsHandle(handle_type, handle_pointer);
  if (handle == nullptr) return SQL_INVALID_HANDLE;
  if (number < 1 || buffer_length < 0) return SQL_ERROR;
  const DiagRecord* record = Record(handle, number);
  if (record == nullptr) return SQL_NO_DATA;
  if (sqlstate != nullptr) write_text(record->sqlstate, sqlstate, 6);
  if (native_error != nullptr) *native_error = record->native_error;
  const TextOutput out = write_text(record->message, message, buffer_length);
  if (text_length != nullptr) *text_length = static_cast<SQLSMALLINT>(out.length);
  return out.truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

std::string ServerName(SQLSMALLINT handle_type, SQLHANDLE handle) {
  if (handle_type == SQL_HANDLE_DBC) return platform::sqlserver::AsConnection(handle)->login.server;
  if (handle_type == SQL_HANDLE_STMT) return AsStatement(handle)->connection()->login.server;
  return "";
}

// `write_text` writes into a buffer of bytes and counts bytes.
template <typename WriteText>
SQLRETURN GetDiagField(SQLSMALLINT handle_type, SQLHANDLE handle_pointer, SQLSMALLINT number,
                       SQLSMALLINT field, SQLPOINTER info, SQLSMALLINT buffer_length,
                       SQLSMALLINT* string_length, WriteText write_text) {
  const Handle* handle = AsHandle(handle_type, handle_pointer);
  if (handle == nullptr) return SQL_INVALID_HANDLE;
  switch (field) {  // header fields
    case SQL_DIAG_NUMBER:
      if (info != nullptr)
        *static_cast<SQLINTEGER*>(info) = static_cast<SQLINTEGER>(handle->diagnostics.records().size());
      return SQL_SUCCESS;
    case SQL_DIAG_ROW_COUNT:
      if (handle_type != SQL_HANDLE_STMT) return SQL_ERROR;
      if (info != nullptr) *static_cast<SQLLEN*>(info) = AsStatement(handle_pointer)->row_count();
      return SQL_SUCCESS;
    default: break;
  }
  const DiagRecord* record = Record(handle, number);
  if (record == nullptr) return number < 1 ? SQL_ERROR : SQL_NO_DATA;
  std::string text;
  switch (field) {
    case SQL_DIAG_NATIVE:
      if (info != nullptr) *static_cast<SQLINTEGER*>(info) = record->native_error;
      return SQL_SUCCESS;
    case SQL_DIAG_ROW_NUMBER:
      if (info != nullptr) *static_cast<SQLLEN*>(info) = record->row_number;
      return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
      if (info != nullptr) *static_cast<SQLINTEGER*>(info) = record->column_number;
      return SQL_SUCCESS;
    case SQL_DIAG_SQLSTATE: text = record->sqlstate; break;
    case SQL_DIAG_MESSAGE_TEXT: text = record->message; break;
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN: text = "ISO 9075"; break;
    case SQL_DIAG_CONNECTION_NAME: text = ""; break;
    case SQL_DIAG_SERVER_NAME: text = ServerName(handle_type, handle_pointer); break;
    default: return SQL_ERROR;
  }
  const TextOutput out = write_text(text, info, buffer_length);
  if (string_length != nullptr) *string_length = static_cast<SQLSMALLINT>(out.length);
  return out.truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

TextOutput WriteWideCharsTo(const std::string& text, SQLPOINTER buffer, SQLLEN chars) {
  return platform::sqlserver::WriteWideChars(text, static_cast<SQLWCHAR*>(buffer), chars);
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText,
                                SQLSMALLINT BufferLength, SQLSMALLINT* TextLength) {
  return GetDiagRec(HandleType, Handle, RecNumber, Sqlstate, NativeError, MessageText, BufferLength,
                    TextLength, platform::sqlserver::WriteNarrow);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                 SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLWCHAR* szErrorMsg,
                                 SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
  return GetDiagRec(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax,
                    pcbErrorMsg, WriteWideCharsTo);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo, SQLSMALLINT BufferLength,
                                  SQLSMALLINT* StringLength) {
  return GetDiagField(HandleType, Handle, RecNumber, DiagIdentifier, DiagInfo, BufferLength, StringLength,
                      platform::sqlserver::WriteNarrow);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                   SQLSMALLINT fDiagField, SQLPOINTER rgbDiagInfo, SQLSMALLINT cbDiagInfoMax,
                                   SQLSMALLINT* pcbDiagInfo) {
  return GetDiagField(fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax, pcbDiagInfo,
                      platform::sqlserver::WriteWideBytes);
}

}  // extern "C"
