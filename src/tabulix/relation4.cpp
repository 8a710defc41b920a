#include "tabulix/relation4.h"

namespace {

constexpr long kLocationInit = 60118;

}  // namespace

void Relation4::Init(DATA4* table) {
  if (table == nullptr) {
    error4default(nullptr, e4struct, kLocationInit);
    return;
  }
  relate_ = relate4init(table);
}

void Relation4::Free() {
  if (relate_ == nullptr) return;
  relate4free(relate_, 0);
  relate_ = nullptr;
}
