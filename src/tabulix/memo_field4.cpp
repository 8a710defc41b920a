#include <cstring>

#include "tabulix/field4.h"

namespace {

constexpr long kLocationMarkChanged = 60119;
constexpr long kLocationSetLength = 60121;

}  // namespace

MemoField4::MemoField4(DATA4* table, int number) : Field4(table, number) {}

void MemoField4::MarkChanged() {
  if (field_ == nullptr) {
    error4default(nullptr, e4struct, kLocationMarkChanged);
    return;
  }
  field_->data->recordChanged = 1;
  if (field_->memo != nullptr) field_->memo->isChanged = 1;
}

unsigned MemoField4::Length() const { return static_cast<unsigned>(f4memoLen(field_)); }

const char* MemoField4::ConstData() const { return f4memoPtr(field_); }

char* MemoField4::Data() { return f4memoPtr(field_); }

const char* MemoField4::Text() {
  if (field_ != nullptr && field_->memo != nullptr) return f4memoStr(field_);
  return Field4::Text();
}

int MemoField4::SetLength(unsigned length) {
  if (field_ == nullptr) return error4default(nullptr, e4struct, kLocationSetLength);
  if (field_->memo == nullptr) return -1;
  unsigned old_length = Length();
  if (length <= old_length) return f4memoSetLen(field_, length);
  // The library does not promise to keep the text when the memo grows.
  char* saved = static_cast<char*>(u4allocDefault(old_length + 1));
  if (saved == nullptr) return e4memory;
  std::memcpy(saved, f4memoPtr(field_), old_length);
  int result = f4memoSetLen(field_, length);
  if (result == 0) std::memcpy(f4memoPtr(field_), saved, old_length);
  u4freeDefault(saved);
  return result;
}
