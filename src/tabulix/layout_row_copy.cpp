#include "tabulix/layout_row_copy.h"

#include <cstdio>
#include <cstring>

namespace tabulix {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(const std::string& text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

FIELD4* FieldNamed(DATA4* table, const char* name) {
  for (int j = 1; j <= d4numFields(table); ++j) {
    FIELD4* field = d4fieldJ(table, j);
    if (std::strcmp(f4name(field), name) == 0) return field;
  }
  return nullptr;
}

// A field's contents; text fields without their trailing blanks.
std::string ValueOf(FIELD4* field) {
  std::string value(f4memoPtr(field), f4memoLen(field));
  if (f4type(field) != 'M') value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

std::string RowName(DATA4* table, long record) {
  FIELD4* numero = FieldNamed(table, "NUMERO");
  return "record " + std::to_string(record) + " (NUMERO \"" + (numero ? ValueOf(numero) : "") + "\")";
}

std::string DateOfRow(DATA4* from, FIELD4* date, long record) {
  bool valid = true;
  std::string text(f4ptr(date), f4len(date));
  std::string converted = OldestDateToDate(text, &valid);
  if (!valid) {
    std::fprintf(stderr, "%s of %s: DATE \"%s\" is no date; it is left blank\n",
                 RowName(from, record).c_str(), d4fileName(from), text.c_str());
  }
  return converted;
}

// Fills the record buffer of `to` from the current row of `from`.
void FillRow(DATA4* from, Layout layout, long record, DATA4* to) {
  for (int j = 1; j <= d4numFields(to); ++j) {
    FIELD4* target = d4fieldJ(to, j);
    const char* name = f4name(target);
    FIELD4* source = FieldNamed(from, std::strcmp(name, "EXTNUM") == 0 ? "NUMERO" : name);
    if (source == nullptr) continue;
    std::string value = layout == Layout::kOldest && std::strcmp(name, "DATE") == 0
                            ? DateOfRow(from, source, record)
                            : ValueOf(source);
    f4memoAssignN(target, value.data(), static_cast<unsigned>(value.size()));
  }
}

}  // namespace

std::string OldestDateToDate(const std::string& text, bool* valid) {
  *valid = true;
  if (text.find_first_not_of(' ') == std::string::npos) return "";
  bool digits = text.size() == 8;
  for (size_t at : {0, 1, 3, 4, 6, 7}) digits = digits && IsDigit(text[at]);
  if (digits) {
    int day = TwoDigits(text, 0), month = TwoDigits(text, 3), year = 1900 + TwoDigits(text, 6);
    if (month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month)) {
      return "19" + text.substr(6, 2) + text.substr(3, 2) + text.substr(0, 2);
    }
  }
  *valid = false;
  return "";
}

int CopyLiveRows(DATA4* from, Layout layout, DATA4* to, std::string* error) {
  long count = d4recCountDo2(from);
  for (long record = 1; record <= count; ++record) {
    if (d4goLow2(from, record, 0, 0) != 0) {
      *error = "cannot read " + RowName(from, record) + " of " + d4fileName(from);
      return -1;
    }
    if (d4deleted(from)) continue;
    int result = d4appendStart(to, 0);
    if (result == 0) {
      d4blank(to);
      FillRow(from, layout, record, to);
      result = d4append(to);
    }
    if (result == r4unique) {
      *error = RowName(from, record) + " of " + d4fileName(from) +
               " cannot be converted: another patient has the same number or external id";
      return -1;
    }
    if (result != 0) {
      *error = "cannot copy " + RowName(from, record) + " of " + d4fileName(from) + ": " +
               error4text(to->c4);
      return -1;
    }
  }
  return 0;
}

}  // namespace tabulix
