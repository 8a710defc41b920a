#include "tabulix/field4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr long kLocationCheckLock = 60021;
constexpr long kLocationMarkChanged = 60107;

// Field types whose values are stored as numbers, not text.
bool StoredAsNumber(int type) { return std::strchr("16BHIPQRTY", type) != nullptr && type != 0; }

double DoubleValue(const char* raw) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(raw[i]);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Characters of a double printed with `decimals` decimals. A value below
// one still has its leading zero, so the whole part counts at least one
// digit.
int DoubleWidth(double value, int decimals) {
  // The bytes of a damaged field may hold no number at all; log10 of one
  // cannot be made an int.
  if (value == 0 || !std::isfinite(value)) return decimals + 2;
  int whole = std::max(0, static_cast<int>(std::log10(std::fabs(value))));
  return decimals + whole + (value < 0 ? 3 : 2);
}

}  // namespace

Field4::Field4(DATA4* table, int number) { Init(table, number); }

void Field4::Init(DATA4* table, int number) { field_ = d4fieldJ(table, number); }

int Field4::Assign(const char* text) {
  unsigned length = static_cast<unsigned>(std::strlen(text));
  int result = f4memoAssignN(field_, text, length);
  if (result != 0) return result;
  int type = f4type(field_);
  return type != 'M' && type != 'X' && length > f4len(field_) ? -1 : 0;
}

long Field4::ToLong() const { return f4long(field_); }

void Field4::MarkChanged() {
  if (field_ == nullptr) {
    error4default(nullptr, e4struct, kLocationMarkChanged);
    return;
  }
  d4changed(field_->data, 1);
  if (field_->data->nullFlags == '0') f4assignNotNull(field_);
}

int Field4::Decimals() const { return f4decimals(field_); }

int Field4::IsNonText() const { return StoredAsNumber(f4type(field_)) ? 1 : 0; }

unsigned Field4::Length() const { return static_cast<unsigned>(f4len(field_)); }

int Field4::CheckLock() {
  if (field_ == nullptr) return error4default(nullptr, e4struct, kLocationCheckLock);
  DATA4* table = field_->data;
  CODE4* c4 = table->c4;
  long record = d4recNoLow(table);
  if (!c4->readOnly && c4->lockEnforce && record > 0 && !d4lockTest(table, record)) {
    return error4default(c4, e4lock, kLocationCheckLock);
  }
  return 0;
}

const char* Field4::ConstData() const { return f4ptr(field_); }

char* Field4::Data() { return f4ptr(field_); }

const char* Field4::Text() {
  char* buffer = Buffer();
  if (buffer == nullptr || field_ == nullptr) return Str4::Text();
  int type = f4type(field_);
  bool numbers_as_text = code4indexFormat(field_->data->c4) == r4cdx;
  switch (type) {
    case 'I': {
      long value = f4long(field_);
      char digits[32];
      int width = std::snprintf(digits, sizeof digits, "%ld", value);
      c4ltoa45(value, buffer, width);
      buffer[width] = '\0';
      return buffer;
    }
    case 'B': {
      if (!numbers_as_text) return buffer;
      double value = DoubleValue(f4ptr(field_));
      int width = std::min<int>(DoubleWidth(value, f4decimals(field_)), kBufferSize - 1);
      c4dtoa45(value, buffer, width, f4decimals(field_));
      buffer[width] = '\0';
      return buffer;
    }
    case 'T':
      if (numbers_as_text) u4ncpy(buffer, f4dateTime(field_), kBufferSize);
      return buffer;
    case 'Y':
      if (numbers_as_text) u4ncpy(buffer, f4currency(field_, 2), kBufferSize);
      return buffer;
    default: {
      unsigned length = std::min<unsigned>(Length(), kBufferSize - 1);
      std::memcpy(buffer, f4ptr(field_), length);
      buffer[length] = '\0';
      return buffer;
    }
  }
}
