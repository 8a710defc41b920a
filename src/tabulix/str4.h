#pragma once

// The base of the field objects: a text with a length, read as a number
// or copied into a text buffer of its own.

#include "platform/c4/c4dll.h"

class Str4 {
 public:
  Str4() = default;
  virtual ~Str4();
  Str4(const Str4&) = delete;
  Str4& operator=(const Str4&) = delete;

  virtual long ToLong() const;
  virtual void MarkChanged();
  virtual int Decimals() const;
  virtual int IsNonText() const;
  virtual unsigned Length() const;
  virtual unsigned ByteLength() const;
  virtual int CheckLock();
  virtual unsigned MaxLength() const;
  virtual const char* ConstData() const = 0;
  virtual char* Data() = 0;
  // The contents, NUL-terminated, in the object's text buffer: the next
  // call overwrites what an earlier one gave.
  virtual const char* Text();
  virtual int SetLength(unsigned length);
  virtual int SetMaxLength(unsigned length);

 protected:
  static constexpr unsigned kBufferSize = 257;
  // The text buffer, made on first use; null when memory is out.
  char* Buffer();

 private:
  char* buffer_ = nullptr;
};
