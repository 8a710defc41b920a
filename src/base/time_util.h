#pragma once

// Date and time texts and the clock. Dates travel as std::tm, the current
// time as whole seconds since 1970-01-01 00:00:00 UTC.
//
// A std::tm made by a parser holds the date (and the time where the text has
// one, else 0), its weekday and day of year, and tm_isdst -1. Parsers and
// formatters never throw: they return false, leave `out` unchanged and put
// the date library's message into `error` when it is given.

#include <cstdint>
#include <ctime>
#include <string>

namespace base {

// Year, month, day: 2019-07-04, 2019/7/4, 2019-Jul-4 ("-", "/", ".", "," or
// a blank between the parts). Years 1400..9999.
bool ParseDate(const std::string& text, std::tm& out, std::string* error);
// A date as ParseDate reads it, one blank, then hours:minutes:seconds with an
// optional fraction: 2020-01-02 03:04:05.
bool ParseDateTime(const std::string& text, std::tm& out, std::string* error);
// Exactly eight digits: YYYYMMDD.
bool ParseUndelimitedDate(const std::string& text, std::tm& out);

// The date of `value` as YYYY-MM-DD; its time fields are ignored.
bool DateToString(const std::tm& value, std::string& out, std::string* error);
// `value` as YYYY-MM-DD HH:MM:SS.
bool TmToString(const std::tm& value, std::string& out, std::string* error);

int64_t NowSeconds();
// The current local time to the second.
std::tm NowLocalTm();

// `seconds` in local time as YYYYMMDDTHHMMSS and as YYYY-MM-DDTHH:MM:SS.
// Times before 1970 throw std::out_of_range, as the date library's local
// conversion does.
std::string TimeToIsoString(int64_t seconds);
std::string TimeToIsoExtendedString(int64_t seconds);

// True when more than `limit` whole seconds have passed since `start`.
bool IsTimeout(int64_t start, uint32_t limit);

// Whole days from `from` to `to` (both local times), truncated toward zero.
int DaysBetween(std::tm from, std::tm to);

}  // namespace base
