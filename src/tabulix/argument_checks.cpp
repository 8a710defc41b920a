#include "tabulix/argument_checks.h"

#include "base/string_util.h"
#include "tabulix/ansi_text.h"

namespace tabulix {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDeviceName(const std::string& name) {
  static const char* const kFixed[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* fixed : kFixed) {
    if (base::AsciiIEquals(name, fixed)) return true;
  }
  if (name.size() != 4 || name[3] < '1' || name[3] > '9') return false;
  const std::string stem = name.substr(0, 3);
  return base::AsciiIEquals(stem, "COM") || base::AsciiIEquals(stem, "LPT");
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int Number(const std::string& digits) { return std::stoi(digits); }

}  // namespace

bool IsUsablePatientNumber(const std::string& number) {
  const std::string trimmed = TrimRight(number);
  if (trimmed.empty() || trimmed.size() > 8) return false;
  for (char c : trimmed) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return !IsDeviceName(trimmed);
}

bool IsValidDateArgument(const std::string& date) {
  if (IsBlank(date)) return true;
  if (date.size() != 8) return false;
  for (char c : date) {
    if (c < '0' || c > '9') return false;
  }
  const int year = Number(date.substr(0, 4));
  const int month = Number(date.substr(4, 2));
  const int day = Number(date.substr(6, 2));
  if (year < 1400 || month < 1 || month > 12) return false;
  return day >= 1 && day <= DaysInMonth(year, month);
}

}  // namespace tabulix
