// The field and memo functions of the C-style interface.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/c4/byte_order.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/code_page.h"
#include "platform/c4/context.h"
#include "platform/c4/table.h"

namespace {

c4::Field* FieldOf(FIELD4* field) { return static_cast<c4::Field*>(field); }
c4::Table* TableOf(FIELD4* field) { return static_cast<c4::Table*>(field->data); }

bool IsNumeric(char type) { return type == 'N' || type == 'F'; }

bool IsBinary(char type) {
  return type == 'I' || type == 'B' || type == 'T' || type == 'Y' || type == '0';
}

// Text goes into the record cut at the field's width, never between the
// two bytes of a character; numbers are right-aligned as xBase keeps them.
void StoreInRecord(FIELD4* field, const char* value, unsigned length) {
  const c4::FieldDesc& desc = FieldOf(field)->desc();
  char* out = TableOf(field)->record() + desc.offset;
  size_t width = desc.length;
  size_t fit = c4::FitToWidth(value, length, width, TableOf(field)->code_page());
  char pad = IsBinary(desc.type) ? '\0' : ' ';
  if (IsNumeric(desc.type)) {
    std::fill_n(out, width - fit, pad);
    std::memcpy(out + width - fit, value, fit);
  } else {
    std::memcpy(out, value, fit);
    std::fill_n(out + fit, width - fit, pad);
  }
}

// The Julian day number FoxPro stores for a date.
void DateFromJulian(long julian, int* year, int* month, int* day) {
  long a = julian + 32044;
  long b = (4 * a + 3) / 146097;
  long c = a - 146097 * b / 4;
  long d = (4 * c + 3) / 1461;
  long e = c - 1461 * d / 4;
  long m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// A memo field's text, read on first use; errors are reported and give "".
std::string* MemoText(FIELD4* field) {
  c4::Error err;
  if (!TableOf(field)->LoadMemo(FieldOf(field), &err)) c4::Report(field->data->c4, err);
  return &static_cast<c4::MemoSlot*>(field->memo)->text;
}

}  // namespace

int f4memoAssignN(FIELD4* field, const char* value, unsigned length) {
  if (field == nullptr) return e4parmNull;
  if (value == nullptr) length = 0;
  if (field->memo != nullptr) {
    TableOf(field)->SetMemo(FieldOf(field), value, length);
  } else {
    StoreInRecord(field, value, length);
    field->data->recordChanged = 1;
  }
  return r4success;
}

int f4type(FIELD4* field) { return field ? FieldOf(field)->desc().type : 0; }

unsigned long f4len(FIELD4* field) { return field ? FieldOf(field)->desc().length : 0; }

const char* f4name(FIELD4* field) { return field ? FieldOf(field)->desc().name.c_str() : nullptr; }

int f4decimals(FIELD4* field) {
  return field ? static_cast<int>(FieldOf(field)->desc().decimals) : 0;
}

int f4nullable(FIELD4* field) { return field && (FieldOf(field)->desc().flags & 0x02) ? 1 : 0; }

char* f4ptr(FIELD4* field) {
  return field ? TableOf(field)->record() + FieldOf(field)->desc().offset : nullptr;
}

long f4long(FIELD4* field) {
  if (field == nullptr) return 0;
  const c4::FieldDesc& desc = FieldOf(field)->desc();
  if (desc.type == 'I') return static_cast<int32_t>(c4::LoadLe32(c4::Bytes(f4ptr(field))));
  return c4atol(f4ptr(field), static_cast<int>(desc.length));
}

const char* f4dateTime(FIELD4* field) {
  if (field == nullptr) return nullptr;
  std::string& out = FieldOf(field)->buffer();
  out.clear();
  if (FieldOf(field)->desc().type != 'T') return out.c_str();
  const unsigned char* raw = c4::Bytes(f4ptr(field));
  long julian = static_cast<long>(c4::LoadLe32(raw));
  long millis = static_cast<long>(c4::LoadLe32(raw + 4));
  if (julian == 0) return out.c_str();
  int year, month, day;
  DateFromJulian(julian, &year, &month, &day);
  long seconds = (millis + 500) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02ld:%02ld:%02ld", year, month, day,
                seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  out = text;
  return out.c_str();
}

const char* f4currency(FIELD4* field, short decimals) {
  if (field == nullptr) return nullptr;
  std::string& out = FieldOf(field)->buffer();
  out.clear();
  if (FieldOf(field)->desc().type != 'Y') return out.c_str();
  const unsigned char* raw = c4::Bytes(f4ptr(field));
  int64_t value = static_cast<int64_t>(uint64_t(c4::LoadLe32(raw)) | uint64_t(c4::LoadLe32(raw + 4)) << 32);
  char text[48];
  std::snprintf(text, sizeof text, "%.*Lf", std::max<int>(0, std::min<int>(decimals, 4)),
                static_cast<long double>(value) / 10000.0L);
  out = text;
  return out.c_str();
}

void f4assignNotNull(FIELD4* field) {
  if (field == nullptr || field->data->nullFlags != '0' || !f4nullable(field)) return;
  c4::Table* table = TableOf(field);
  int bit = 0;
  const c4::FieldDesc* flags = nullptr;
  for (int i = 0; i < table->field_count(); ++i) {
    const c4::FieldDesc& desc = table->field(i)->desc();
    if (desc.type == '0') flags = &desc;
    if (table->field(i) == field) break;
    if (desc.flags & 0x02) ++bit;
  }
  for (int i = 0; flags == nullptr && i < table->field_count(); ++i) {
    if (table->field(i)->desc().type == '0') flags = &table->field(i)->desc();
  }
  if (flags == nullptr || static_cast<uint32_t>(bit / 8) >= flags->length) return;
  table->record()[flags->offset + bit / 8] &= static_cast<char>(~(1 << (bit % 8)));
  field->data->recordChanged = 1;
}

char* f4memoStr(FIELD4* field) {
  if (field == nullptr) return nullptr;
  if (field->memo != nullptr) return &(*MemoText(field))[0];
  std::string& out = FieldOf(field)->buffer();
  out.assign(f4ptr(field), f4len(field));
  return &out[0];
}

unsigned long f4memoLen(FIELD4* field) {
  if (field == nullptr) return 0;
  return field->memo != nullptr ? MemoText(field)->size() : f4len(field);
}

char* f4memoPtr(FIELD4* field) {
  if (field == nullptr) return nullptr;
  return field->memo != nullptr ? &(*MemoText(field))[0] : f4ptr(field);
}

int f4memoSetLen(FIELD4* field, unsigned long length) {
  if (field == nullptr) return e4parmNull;
  if (field->memo == nullptr) return e4parm;
  std::string* text = MemoText(field);
  text->resize(length, ' ');
  field->memo->isChanged = 1;
  field->data->recordChanged = 1;
  return r4success;
}
