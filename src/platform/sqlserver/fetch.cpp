// Statement: column bindings and the copying of result rows into them.

#include <algorithm>

#include "platform/sqlserver/c_types.h"
#include "platform/sqlserver/column_conversion.h"
#include "platform/sqlserver/statement.h"

namespace platform {
namespace sqlserver {

namespace {

DiagRecord AtCell(DiagRecord record, size_t row, SQLUSMALLINT column) {
  record.row_number = static_cast<SQLLEN>(row);
  record.column_number = column;
  return record;
}

DiagRecord Truncated() { return DriverError("01004", "String data, right truncated."); }

}  // namespace

SQLRETURN Statement::BindColumn(SQLUSMALLINT number, const ColumnBinding& binding) {
  if (number < 1) return diagnostics.Fail(DriverError("07009", "Invalid descriptor index."));
  if (binding.data == nullptr && binding.indicator == nullptr) {
    columns_.erase(number);  // ODBC unbinds a column bound to nothing
    return SQL_SUCCESS;
  }
  if (binding.c_type != SQL_C_DEFAULT && !IsSupportedCType(binding.c_type)) {
    return diagnostics.Fail(DriverError("HY003", "Program type out of range."));
  }
  if (IsVariableLengthCType(binding.c_type) && binding.buffer_length < 0) {
    return diagnostics.Fail(DriverError("HY090", "Invalid string or buffer length."));
  }
  columns_[number] = binding;
  return SQL_SUCCESS;
}

SQLRETURN Statement::Fetch() {
  if (!cursor_open_) return diagnostics.Fail(DriverError("24000", "Invalid cursor state."));
  get_data_column_ = 0;
  rowset_start_ = next_row_;
  rowset_rows_ = std::min<size_t>(row_array_size_, rows_.size() - next_row_);
  next_row_ += rowset_rows_;
  if (rows_fetched_ != nullptr) *rows_fetched_ = rowset_rows_;
  for (size_t i = 0; row_status_ != nullptr && i < row_array_size_; ++i) row_status_[i] = SQL_ROW_NOROW;
  if (rowset_rows_ == 0) return SQL_NO_DATA;

  size_t failed_rows = 0;
  bool warning = false;
  for (size_t i = 0; i < rowset_rows_; ++i) {
    bool row_warning = false;
    const SQLRETURN rc = WriteRow(rowset_start_ + i, i, &row_warning);
    if (rc == SQL_ERROR) ++failed_rows;
    warning = warning || row_warning;
    if (row_status_ != nullptr) {
      row_status_[i] = rc == SQL_ERROR ? SQL_ROW_ERROR
                       : row_warning   ? SQL_ROW_SUCCESS_WITH_INFO
                                       : SQL_ROW_SUCCESS;
    }
  }
  if (failed_rows == rowset_rows_) return SQL_ERROR;
  return failed_rows > 0 || warning ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN Statement::WriteRow(size_t row, size_t rowset_index, bool* row_warning) {
  const std::vector<Value>& values = rows_[row];
  bool failed = false;
  for (const auto& [number, binding] : columns_) {
    if (number > values.size()) continue;  // bound past the last column: nothing to write
    const Value& value = values[number - 1];
    char* target = nullptr;
    if (binding.data != nullptr) {
      target = static_cast<char*>(binding.data) +
               rowset_index * ElementStride(binding.c_type, binding.buffer_length, row_bind_type_);
    }
    SQLLEN* indicator = nullptr;
    if (binding.indicator != nullptr) {
      indicator = reinterpret_cast<SQLLEN*>(reinterpret_cast<char*>(binding.indicator) +
                                            rowset_index * IndicatorStride(row_bind_type_));
    }
    const size_t row_number = rowset_index + 1;
    if (value.type == Value::Type::kNull) {
      if (indicator == nullptr) {
        diagnostics.Add(AtCell(DriverError("22002", "Indicator variable required but not supplied."),
                               row_number, number));
        failed = true;
      } else {
        *indicator = SQL_NULL_DATA;
      }
      continue;
    }
    SQLSMALLINT c_type = binding.c_type;
    if (c_type == SQL_C_DEFAULT) {
      std::string name;
      ColumnType type;
      DescribeColumn(number, &name, &type);
      c_type = DefaultCType(type.sql_type);
    }
    CValue converted;
    DiagRecord error;
    if (!ConvertColumnValue(value, c_type, &converted, &error)) {
      diagnostics.Add(AtCell(error, row_number, number));
      failed = true;
      continue;
    }
    const CopyResult copy = CopyToBuffer(converted, 0, target, binding.buffer_length, indicator);
    if (copy.truncated && target != nullptr) {
      diagnostics.Add(AtCell(Truncated(), row_number, number));
      *row_warning = true;
    }
  }
  return failed ? SQL_ERROR : SQL_SUCCESS;
}

SQLRETURN Statement::GetData(SQLUSMALLINT number, const ColumnBinding& target) {
  if (!cursor_open_ || rowset_rows_ == 0) {
    return diagnostics.Fail(DriverError("24000", "Invalid cursor state."));
  }
  const std::vector<Value>& values = rows_[rowset_start_];
  if (number < 1 || number > values.size()) {
    return diagnostics.Fail(DriverError("07009", "Invalid descriptor index."));
  }
  if (number != get_data_column_) {
    get_data_column_ = number;
    get_data_offset_ = 0;
    get_data_done_ = false;
  }
  if (get_data_done_) return SQL_NO_DATA;
  const Value& value = values[number - 1];
  if (value.type == Value::Type::kNull) {
    if (target.indicator == nullptr) {
      return diagnostics.Fail(DriverError("22002", "Indicator variable required but not supplied."));
    }
    *target.indicator = SQL_NULL_DATA;
    get_data_done_ = true;
    return SQL_SUCCESS;
  }
  SQLSMALLINT c_type = target.c_type;
  if (c_type == SQL_C_DEFAULT) {
    std::string name;
    ColumnType type;
    DescribeColumn(number, &name, &type);
    c_type = DefaultCType(type.sql_type);
  }
  if (!IsSupportedCType(c_type)) return diagnostics.Fail(DriverError("HY003", "Program type out of range."));
  CValue converted;
  DiagRecord error;
  if (!ConvertColumnValue(value, c_type, &converted, &error)) return diagnostics.Fail(error);
  const CopyResult copy =
      CopyToBuffer(converted, get_data_offset_, target.data, target.buffer_length, target.indicator);
  get_data_offset_ += copy.consumed;
  if (copy.truncated) {
    diagnostics.Add(Truncated());
    return SQL_SUCCESS_WITH_INFO;
  }
  get_data_done_ = true;
  return SQL_SUCCESS;
}

}  // namespace sqlserver
}  // namespace platform
