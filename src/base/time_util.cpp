#include "base/time_util.h"

#include <chrono>
#include <exception>
#include <iomanip>
#include <limits>
#include <sstream>

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

namespace base {

namespace {

namespace gregorian = boost::gregorian;
namespace posix_time = boost::posix_time;

using LocalAdjustor = boost::date_time::c_local_adjustor<posix_time::ptime>;

constexpr size_t kUndelimitedDateLength = 8;

void SetError(std::string* error, const std::exception& e) {
  if (error) *error = e.what();
}

// The date library takes each field as an unsigned 16-bit number. A value
// beyond that range would wrap, possibly into a valid field, so it fails
// here with the library's own error for the field.
template <typename OutOfRange>
unsigned short ToDateField(int64_t value) {
  if (value < 0 || value > std::numeric_limits<unsigned short>::max()) throw OutOfRange();
  return static_cast<unsigned short>(value);
}

// Validates the day, the month, the year, then the day within its month.
gregorian::date DateFromTm(const std::tm& value) {
  gregorian::greg_day day(ToDateField<gregorian::bad_day_of_month>(value.tm_mday));
  gregorian::greg_month month(ToDateField<gregorian::bad_month>(value.tm_mon + int64_t{1}));
  gregorian::greg_year year(ToDateField<gregorian::bad_year>(value.tm_year + int64_t{1900}));
  return gregorian::date(year, month, day);
}

bool IsUndelimitedDate(const std::string& text) {
  if (text.size() != kUndelimitedDateLength) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

posix_time::ptime LocalTimeOf(int64_t seconds) {
  return LocalAdjustor::utc_to_local(posix_time::from_time_t(static_cast<std::time_t>(seconds)));
}

}  // namespace

bool ParseDate(const std::string& text, std::tm& out, std::string* error) {
  try {
    out = gregorian::to_tm(gregorian::from_simple_string(text));
    return true;
  } catch (const std::exception& e) {
    SetError(error, e);
    return false;
  }
}

bool ParseDateTime(const std::string& text, std::tm& out, std::string* error) {
  try {
    out = posix_time::to_tm(posix_time::time_from_string(text));
    return true;
  } catch (const std::exception& e) {
    SetError(error, e);
    return false;
  }
}

bool ParseUndelimitedDate(const std::string& text, std::tm& out) {
  // The library reads the first eight characters as numbers and ignores the
  // rest, so signs, blanks and extra characters are refused here.
  if (!IsUndelimitedDate(text)) return false;
  try {
    out = gregorian::to_tm(gregorian::from_undelimited_string(text));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DateToString(const std::tm& value, std::string& out, std::string* error) {
  try {
    out = gregorian::to_iso_extended_string(DateFromTm(value));
    return true;
  } catch (const std::exception& e) {
    SetError(error, e);
    return false;
  }
}

bool TmToString(const std::tm& value, std::string& out, std::string* error) {
  try {
    std::ostringstream text;
    text.exceptions(std::ios::failbit | std::ios::badbit);
    text << std::put_time(&value, "%Y-%m-%d %H:%M:%S");
    out = text.str();
    return true;
  } catch (const std::exception& e) {
    SetError(error, e);
    return false;
  }
}

int64_t NowSeconds() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
}

std::tm NowLocalTm() { return posix_time::to_tm(posix_time::second_clock::local_time()); }

std::string TimeToIsoString(int64_t seconds) {
  return posix_time::to_iso_string(LocalTimeOf(seconds));
}

std::string TimeToIsoExtendedString(int64_t seconds) {
  return posix_time::to_iso_extended_string(LocalTimeOf(seconds));
}

bool IsTimeout(int64_t start, uint32_t limit) {
  // Compared in whole seconds rather than in 100-nanosecond ticks, so that no
  // start value can overflow; the result is the same, and a start in the
  // future is never a time-out.
  return start < NowSeconds() - int64_t{limit};
}

int DaysBetween(std::tm from, std::tm to) {
  double seconds = std::difftime(std::mktime(&to), std::mktime(&from));
  return static_cast<int>(seconds / 86400.0);
}

}  // namespace base
