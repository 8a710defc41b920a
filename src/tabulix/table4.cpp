#include "tabulix/table4.h"

int Table4::Close() {
  if (data_ == nullptr) return 0;
  int result = d4close(data_);
  data_ = nullptr;
  return result;
}

int Table4::GoTo(long record) { return d4goLow2(data_, record, 1, 0); }
