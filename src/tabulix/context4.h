#pragma once

// The library context of the patient-table tool: initialised once when the
// patient table object is built, undone when it goes.

#include <cstdint>

#include "platform/c4/c4dll.h"

class Context4 {
 public:
  Context4();
  ~Context4();
  Context4(const Context4&) = delete;
  Context4& operator=(const Context4&) = delete;

  // Undoes an initialised context first; the library's result.
  int Init();
  // The library's result; the context counts as undone when it is 0.
  int InitUndo();

  CODE4* Code() { return &code_; }
  bool initialized() const { return initialized_ != 0; }

 private:
  CODE4 code_;
  char cleared_[64];
  int16_t initialized_ = 0;
};
