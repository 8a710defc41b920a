// ODBC entry points: preparing and executing statements, parameters, the
// description of results, statement attributes.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

#include "platform/sqlserver/odbc_text.h"
#include "platform/sqlserver/statement.h"

using platform::sqlserver::AsStatement;
using platform::sqlserver::ColumnType;
using platform::sqlserver::DriverError;
using platform::sqlserver::ParameterBinding;
using platform::sqlserver::Statement;
using platform::sqlserver::TextOutput;

namespace {

// The statement of a handle, its diagnostics cleared; null for a bad handle.
Statement* Enter(SQLHSTMT handle) {
  Statement* statement = AsStatement(handle);
  if (statement != nullptr) statement->diagnostics.Clear();
  return statement;
}

SQLRETURN Truncation(Statement* statement, SQLRETURN rc, bool truncated) {
  if (rc != SQL_SUCCESS || !truncated) return rc;
  statement->diagnostics.Add(DriverError("01004", "String data, right truncated."));
  return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN ExecDirect(Statement* statement, const std::string& text) {
  const SQLRETURN rc = statement->Prepare(text);
  return SQL_SUCCEEDED(rc) ? statement->Execute() : rc;
}

// SQLDescribeCol and SQLDescribeColW differ in how they write the name.
template <typename WriteName>
SQLRETURN Describe(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT* data_type, SQLULEN* column_size,
                   SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable, WriteName write_name) {
  Statement* statement = Enter(handle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  std::string name;
  ColumnType type;
  const SQLRETURN rc = statement->DescribeColumn(column, &name, &type);
  if (!SQL_SUCCEEDED(rc)) return rc;
  if (data_type != nullptr) *data_type = type.sql_type;
  if (column_size != nullptr) *column_size = type.size;
  if (decimal_digits != nullptr) *decimal_digits = type.decimal_digits;
  if (nullable != nullptr) *nullable = SQL_NULLABLE_UNKNOWN;
  return Truncation(statement, rc, write_name(name).truncated);
}

bool IsTextType(SQLSMALLINT sql_type) {
  return sql_type == SQL_WVARCHAR || sql_type == SQL_WCHAR || sql_type == SQL_WLONGVARCHAR ||
         sql_type == SQL_VARCHAR || sql_type == SQL_CHAR || sql_type == SQL_LONGVARCHAR;
}

SQLLEN DisplaySize(const ColumnType& type) {
  switch (type.sql_type) {
    case SQL_INTEGER: return 11;
    case SQL_BIGINT: return 20;
    case SQL_SMALLINT: return 6;
    case SQL_TINYINT: return 3;
    case SQL_FLOAT:
    case SQL_REAL: return 24;
    default: return static_cast<SQLLEN>(type.size);
  }
}

SQLLEN OctetLength(const ColumnType& type) {
  switch (type.sql_type) {
    case SQL_WVARCHAR:
    case SQL_WCHAR:
    case SQL_WLONGVARCHAR: return static_cast<SQLLEN>(type.size * sizeof(SQLWCHAR));
    case SQL_INTEGER: return 4;
    case SQL_BIGINT:
    case SQL_FLOAT: return 8;
    case SQL_SMALLINT: return 2;
    case SQL_TINYINT:
    case SQL_BIT: return 1;
    case SQL_REAL: return 4;
    case SQL_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
    default: return static_cast<SQLLEN>(type.size);
  }
}

// SQLColAttribute for the fields applications ask of a result column.
template <typename WriteText>
SQLRETURN ColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT buffer_length, SQLSMALLINT* string_length, SQLLEN* numeric,
                       WriteText write_text) {
  Statement* statement = Enter(handle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
    SQLSMALLINT count = 0;
    const SQLRETURN rc = statement->NumResultCols(&count);
    if (numeric != nullptr) *numeric = count;
    return rc;
  }
  std::string name;
  ColumnType type;
  const SQLRETURN rc = statement->DescribeColumn(column, &name, &type);
  if (!SQL_SUCCEEDED(rc)) return rc;
  SQLLEN number = 0;
  switch (field) {
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:
    case SQL_COLUMN_NAME:
    case SQL_DESC_BASE_COLUMN_NAME: {
      const TextOutput out = write_text(name, text, buffer_length);
      if (string_length != nullptr) *string_length = static_cast<SQLSMALLINT>(out.length);
      return Truncation(statement, rc, out.truncated);
    }
    case SQL_DESC_TYPE:
    case SQL_DESC_CONCISE_TYPE: number = type.sql_type; break;
    case SQL_DESC_LENGTH:
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_LENGTH:
    case SQL_COLUMN_PRECISION: number = static_cast<SQLLEN>(type.size); break;
    case SQL_DESC_DISPLAY_SIZE: number = DisplaySize(type); break;
    case SQL_DESC_OCTET_LENGTH: number = OctetLength(type); break;
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE: number = type.decimal_digits; break;
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE: number = SQL_NULLABLE_UNKNOWN; break;
    case SQL_DESC_UNSIGNED: number = IsTextType(type.sql_type) || type.sql_type == SQL_TINYINT; break;
    case SQL_DESC_CASE_SENSITIVE: number = SQL_FALSE; break;  // the collation ignores case
    case SQL_DESC_SEARCHABLE: number = SQL_PRED_SEARCHABLE; break;
    case SQL_DESC_UPDATABLE: number = SQL_ATTR_READWRITE_UNKNOWN; break;
    case SQL_DESC_AUTO_UNIQUE_VALUE:
    case SQL_DESC_FIXED_PREC_SCALE: number = SQL_FALSE; break;
    default: return statement->diagnostics.Fail(DriverError("HY091", "Invalid descriptor field identifier."));
  }
  if (numeric != nullptr) *numeric = number;
  return rc;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->Prepare(platform::sqlserver::NarrowInput(StatementText, TextLength));
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  Statement* statement = Enter(hstmt);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->Prepare(platform::sqlserver::WideInput(szSqlStr, cbSqlStr));
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return ExecDirect(statement, platform::sqlserver::NarrowInput(StatementText, TextLength));
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  Statement* statement = Enter(hstmt);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return ExecDirect(statement, platform::sqlserver::WideInput(szSqlStr, cbSqlStr));
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->Execute();
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                   SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN /*cbColDef*/,
                                   SQLSMALLINT /*ibScale*/, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                   SQLLEN* pcbValue) {
  Statement* statement = Enter(hstmt);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  ParameterBinding binding;
  binding.c_type = fCType;
  binding.sql_type = fSqlType;
  binding.data = rgbValue;
  binding.buffer_length = cbValueMax;
  binding.indicator = pcbValue;
  return statement->BindParameter(ipar, fParamType, binding);
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
  Statement* statement = Enter(hstmt);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->NumParams(pcpar);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->NumResultCols(ColumnCount);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName,
                                 SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                 SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
  return Describe(StatementHandle, ColumnNumber, DataType, ColumnSize, DecimalDigits, Nullable,
                  [&](const std::string& name) {
                    const TextOutput out = platform::sqlserver::WriteNarrow(name, ColumnName, BufferLength);
                    if (NameLength != nullptr) *NameLength = static_cast<SQLSMALLINT>(out.length);
                    return out;
                  });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName,
                                  SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                  SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return Describe(hstmt, icol, pfSqlType, pcbColDef, pibScale, pfNullable, [&](const std::string& name) {
    const TextOutput out = platform::sqlserver::WriteWideChars(name, szColName, cbColNameMax);
    if (pcbColName != nullptr) *pcbColName = static_cast<SQLSMALLINT>(out.length);
    return out;
  });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                  SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute,
                                  SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
                                  SQLLEN* NumericAttribute) {
  return ColAttribute(StatementHandle, ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength,
                      StringLength, NumericAttribute, platform::sqlserver::WriteNarrow);
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
                                   SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax, SQLSMALLINT* pcbCharAttr,
                                   SQLLEN* pNumAttr) {
  return ColAttribute(hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr,
                      platform::sqlserver::WriteWideBytes);
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->RowCount(RowCount);
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER /*StringLength*/) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->SetAttribute(Attribute, Value);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER /*BufferLength*/, SQLINTEGER* /*StringLength*/) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->GetAttribute(Attribute, Value);
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle) {
  Statement* statement = Enter(StatementHandle);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->CloseCursor();
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  Statement* statement = Enter(hstmt);
  if (statement == nullptr) return SQL_INVALID_HANDLE;
  return statement->MoreResults();
}

}  // extern "C"
