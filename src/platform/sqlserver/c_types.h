#pragma once

// The C types the driver exchanges with applications.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>

namespace platform {
namespace sqlserver {

// Character, wide-character and binary buffers have the length the
// application gives; every other supported type has a fixed size.
bool IsVariableLengthCType(SQLSMALLINT c_type);

// The size of one value of a fixed-size C type; 0 for variable-length and
// unsupported types.
size_t FixedCTypeSize(SQLSMALLINT c_type);

bool IsSupportedCType(SQLSMALLINT c_type);

// The distance between two elements of a bound array: the row size with
// row-wise binding (`bind_type` > 0), else the element's own size.
size_t ElementStride(SQLSMALLINT c_type, SQLLEN buffer_length, SQLULEN bind_type);
// The distance between two length/indicator values of a bound array.
size_t IndicatorStride(SQLULEN bind_type);

}  // namespace sqlserver
}  // namespace platform
