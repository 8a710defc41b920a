#pragma once

// The open table's handle.

#include "platform/c4/c4dll.h"

class Table4 {
 public:
  Table4() = default;
  ~Table4() { Close(); }
  Table4(const Table4&) = delete;
  Table4& operator=(const Table4&) = delete;

  // Takes over a handle from d4open or d4create (null for none).
  void Attach(DATA4* data) { data_ = data; }
  DATA4* Handle() const { return data_; }

  // d4close's result; 0 when no table is open.
  int Close();
  int GoTo(long record);

 private:
  DATA4* data_ = nullptr;
};
