#include "tabulix/field_list4.h"

#include <cstring>

namespace {

constexpr long kLocationFromTable = 60024;
constexpr unsigned kNameSize = 11;

}  // namespace

FieldList4::FieldList4(DATA4* table) {
  if (table == nullptr) {
    error4default(nullptr, e4struct, kLocationFromTable);
    return;
  }
  code_ = table->c4;
  for (int j = 1; j <= d4numFields(table); ++j) {
    FIELD4* field = d4fieldJ(table, j);
    if (Add(f4name(field), f4type(field), static_cast<int>(f4len(field)), f4decimals(field),
            f4nullable(field) ? r4null : 0) != 0) {
      return;
    }
  }
}

int FieldList4::Add(const char* name, int type, int length, int decimals, int nulls) {
  // One zeroed entry always follows the last, so the list ends like the
  // tool's static field lists.
  unsigned needed = static_cast<unsigned>((count_ + 2) * sizeof(FIELD4INFO));
  char* block = reinterpret_cast<char*>(fields_);
  if (u4allocAgainDefault(code_, &block, &size_, needed) != 0) return -1;
  fields_ = reinterpret_cast<FIELD4INFO*>(block);
  char* copy = static_cast<char*>(u4allocErDefault(code_, kNameSize));
  if (copy == nullptr) return -1;
  size_t length_of_name = 0;
  while (length_of_name < kNameSize - 1 && name[length_of_name] != '\0' && name[length_of_name] != ' ') {
    ++length_of_name;
  }
  std::memcpy(copy, name, length_of_name);
  copy[length_of_name] = '\0';
  c4upper(copy);
  FIELD4INFO& entry = fields_[count_++];
  entry.name = copy;
  entry.type = static_cast<short>(type);
  entry.len = static_cast<unsigned short>(length);
  entry.dec = static_cast<unsigned short>(decimals);
  entry.nulls = static_cast<unsigned short>(nulls);
  return 0;
}

void FieldList4::Free() {
  for (int i = 0; i < count_; ++i) u4freeDefault(const_cast<char*>(fields_[i].name));
  u4freeDefault(fields_);
  fields_ = nullptr;
  count_ = 0;
  size_ = 0;
}
