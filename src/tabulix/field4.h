#pragma once

// A field of the open table: its contents as text, assignment of a text,
// and its type. Bound once when the table is opened.

#include "platform/c4/c4dll.h"
#include "tabulix/str4.h"

class Field4 : public Str4 {
 public:
  Field4() = default;
  Field4(DATA4* table, int number);

  // Binds the object to field `number` (from 1) of `table`.
  void Init(DATA4* table, int number);
  FIELD4* Handle() const { return field_; }

  // Stores a NUL-terminated text; -1 when the field holds no memo and the
  // text was longer than the field, which then keeps only its start.
  int Assign(const char* text);

  long ToLong() const override;
  void MarkChanged() override;
  int Decimals() const override;
  int IsNonText() const override;
  unsigned Length() const override;
  int CheckLock() override;
  const char* ConstData() const override;
  char* Data() override;
  // By the field's type: integers as decimal digits, doubles, date-times
  // and currency as text when the index format allows it, any other
  // field's bytes as stored (with their trailing blanks).
  const char* Text() override;

 protected:
  FIELD4* field_ = nullptr;
};

// A memo field: its contents are the memo's text.
class MemoField4 : public Field4 {
 public:
  MemoField4() = default;
  MemoField4(DATA4* table, int number);

  void MarkChanged() override;
  unsigned Length() const override;
  const char* ConstData() const override;
  char* Data() override;
  const char* Text() override;
  // Resizes the memo, keeping its contents when it grows.
  int SetLength(unsigned length) override;
};
