#pragma once

// How the stand-in stores datetime values: text as SQL Server converts a
// datetime to text, "YYYY-MM-DD hh:mm:ss.fff", which also sorts by time.

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace platform {
namespace sqlserver {

// False when a field is out of its range (month 13, February 30, hour 24...).
bool IsValidTimestamp(const SQL_TIMESTAMP_STRUCT& ts);

// The stored text; the fraction (nanoseconds) is kept to the millisecond.
std::string FormatTimestamp(const SQL_TIMESTAMP_STRUCT& ts);

// Reads "YYYY-MM-DD", "YYYY-MM-DD hh:mm[:ss[.f...]]" (or 'T' between date and
// time); false for any other text or an invalid date or time.
bool ParseTimestamp(const std::string& text, SQL_TIMESTAMP_STRUCT* ts);

}  // namespace sqlserver
}  // namespace platform
