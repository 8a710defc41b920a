#include "tabulix/str4.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr long kLocationToLong = 60031;

}  // namespace

Str4::~Str4() { u4freeDefault(buffer_); }

char* Str4::Buffer() {
  if (buffer_ == nullptr) buffer_ = static_cast<char*>(u4allocDefault(kBufferSize));
  return buffer_;
}

long Str4::ToLong() const {
  const char* data = ConstData();
  if (data == nullptr) {
    error4default(nullptr, e4parmNull, kLocationToLong);
    return 0;
  }
  return c4atol(data, static_cast<int>(Length()));
}

void Str4::MarkChanged() {}

int Str4::Decimals() const { return 0; }

int Str4::IsNonText() const { return 0; }

unsigned Str4::Length() const {
  const char* data = ConstData();
  return data == nullptr ? 0 : static_cast<unsigned>(std::strlen(data));
}

unsigned Str4::ByteLength() const { return Length(); }

int Str4::CheckLock() { return 0; }

unsigned Str4::MaxLength() const { return Length(); }

const char* Str4::Text() {
  char* buffer = Buffer();
  if (buffer == nullptr) return "";
  const char* data = ConstData();
  unsigned length = data == nullptr ? 0 : std::min(Length(), kBufferSize - 1);
  if (length > 0) std::memcpy(buffer, data, length);
  buffer[length] = '\0';
  return buffer;
}

int Str4::SetLength(unsigned) { return -1; }

int Str4::SetMaxLength(unsigned) { return -1; }
