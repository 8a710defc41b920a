#pragma once

// The field list of a table, as d4create takes one: used to recognise a
// table's layout by comparing it with the known layouts entry by entry.

#include "platform/c4/c4dll.h"

class FieldList4 {
 public:
  FieldList4() = default;
  // Every field of `table`; stays empty when the table is null.
  explicit FieldList4(DATA4* table);
  ~FieldList4() { Free(); }
  FieldList4(const FieldList4&) = delete;
  FieldList4& operator=(const FieldList4&) = delete;

  // Adds an entry; the name is cut at its first blank or after ten
  // characters and upper-cased. -1 when memory is out.
  int Add(const char* name, int type, int length, int decimals, int nulls);
  void Free();

  // The entries, followed by one whose name is null.
  const FIELD4INFO* Fields() const { return fields_; }
  int Count() const { return count_; }

 private:
  CODE4* code_ = nullptr;
  FIELD4INFO* fields_ = nullptr;
  int count_ = 0;
  unsigned size_ = 0;  // bytes allocated for the entries
};
