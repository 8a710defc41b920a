#pragma once

// The relation built on the open table.

#include "platform/c4/c4dll.h"

class Relation4 {
 public:
  Relation4() = default;
  ~Relation4() { Free(); }
  Relation4(const Relation4&) = delete;
  Relation4& operator=(const Relation4&) = delete;

  void Init(DATA4* table);
  void Free();
  RELATE4* Handle() const { return relate_; }

 private:
  RELATE4* relate_ = nullptr;
};
