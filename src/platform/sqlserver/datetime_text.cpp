#include "platform/sqlserver/datetime_text.h"

#include <cstdio>

namespace platform {
namespace sqlserver {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `digits` decimal digits at `*pos`.
bool ReadNumber(const std::string& text, size_t* pos, int digits, int* value) {
  if (*pos + digits > text.size()) return false;
  int number = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[*pos + i];
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *pos += digits;
  *value = number;
  return true;
}

bool Expect(const std::string& text, size_t* pos, char c) {
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

}  // namespace

bool IsValidTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  if (ts.year < 1 || ts.year > 9999 || ts.month < 1 || ts.month > 12) return false;
  if (ts.day < 1 || ts.day > DaysInMonth(ts.year, ts.month)) return false;
  return ts.hour < 24 && ts.minute < 60 && ts.second < 60 && ts.fraction < 1000000000u;
}

std::string FormatTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  char text[64];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02u %02u:%02u:%02u.%03lu", ts.year, ts.month, ts.day, ts.hour,
                ts.minute, ts.second, static_cast<unsigned long>(ts.fraction / 1000000u));
  return text;
}

bool ParseTimestamp(const std::string& text, SQL_TIMESTAMP_STRUCT* ts) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  SQLUINTEGER fraction = 0;
  if (!ReadNumber(text, &pos, 4, &year) || !Expect(text, &pos, '-') || !ReadNumber(text, &pos, 2, &month) ||
      !Expect(text, &pos, '-') || !ReadNumber(text, &pos, 2, &day)) {
    return false;
  }
  if (pos < text.size()) {
    if (text[pos] != ' ' && text[pos] != 'T') return false;
    ++pos;
    if (!ReadNumber(text, &pos, 2, &hour) || !Expect(text, &pos, ':') ||
        !ReadNumber(text, &pos, 2, &minute)) {
      return false;
    }
    if (pos < text.size() && (!Expect(text, &pos, ':') || !ReadNumber(text, &pos, 2, &second))) return false;
    if (pos < text.size()) {
      if (!Expect(text, &pos, '.')) return false;
      SQLUINTEGER scale = 100000000u;
      const size_t first_digit = pos;
      for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        fraction += static_cast<SQLUINTEGER>(text[pos] - '0') * scale;
        scale /= 10;
      }
      if (pos == first_digit || pos != text.size()) return false;
    }
  }
  SQL_TIMESTAMP_STRUCT parsed = {};
  parsed.year = static_cast<SQLSMALLINT>(year);
  parsed.month = static_cast<SQLUSMALLINT>(month);
  parsed.day = static_cast<SQLUSMALLINT>(day);
  parsed.hour = static_cast<SQLUSMALLINT>(hour);
  parsed.minute = static_cast<SQLUSMALLINT>(minute);
  parsed.second = static_cast<SQLUSMALLINT>(second);
  parsed.fraction = fraction;
  if (!IsValidTimestamp(parsed)) return false;
  *ts = parsed;
  return true;
}

}  // namespace sqlserver
}  // namespace platform
