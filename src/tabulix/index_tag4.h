#pragma once

// A tag of the table's production index.

#include "platform/c4/c4dll.h"

class IndexTag4 {
 public:
  IndexTag4() = default;
  IndexTag4(DATA4* table, const char* name) { Init(table, name); }

  // With a name, the tag of that name; without, the selected tag, or the
  // table's first tag when none is selected. Null when there is none.
  void Init(DATA4* table, const char* name);
  TAG4* Handle() const { return tag_; }

 private:
  TAG4* tag_ = nullptr;
};
