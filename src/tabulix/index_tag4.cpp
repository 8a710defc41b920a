#include "tabulix/index_tag4.h"

void IndexTag4::Init(DATA4* table, const char* name) {
  if (name != nullptr) {
    tag_ = d4tag(table, name);
    return;
  }
  tag_ = d4tagSelected(table);
  if (tag_ == nullptr) tag_ = d4tagNext(table, nullptr);
}
