// Relations, conversions and allocation of the C-style interface.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/c4/c4dll.h"
#include "platform/c4/context.h"

RELATE4* relate4init(DATA4* data) {
  if (data == nullptr || data->c4 == nullptr || data->c4->impl == nullptr) return nullptr;
  std::unique_ptr<RELATE4> relate(new RELATE4{data});
  RELATE4* handle = relate.get();
  data->c4->impl->relations.push_back(std::move(relate));
  return handle;
}

int relate4free(RELATE4* relate, int closeFiles) {
  if (relate == nullptr) return e4parmNull;
  DATA4* data = relate->data;
  // The table was closed first: the context frees the relation when it is
  // undone.
  if (data == nullptr) return r4success;
  CODE4* c4 = data->c4;
  auto& relations = c4->impl->relations;
  relations.erase(std::remove_if(relations.begin(), relations.end(),
                                 [relate](const std::unique_ptr<RELATE4>& r) { return r.get() == relate; }),
                  relations.end());
  return closeFiles ? d4close(data) : r4success;
}

long c4atol(const char* text, int length) {
  if (text == nullptr) return 0;
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Accumulated as a negative number, whose range holds LONG_MIN; a value
  // past the range stops at its bound.
  long value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (value < (LONG_MIN + digit) / 10) return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == LONG_MIN ? LONG_MAX : -value;
}

namespace {

// Right-aligns `text` in `width` characters, or fills them with "*" when
// it does not fit, as xBase shows an overflowing number.
void PlaceRight(const char* text, char* out, int width, char pad) {
  int length = static_cast<int>(std::strlen(text));
  if (length > width) {
    std::fill_n(out, width, '*');
    return;
  }
  std::fill_n(out, width - length, pad);
  std::memcpy(out + width - length, text, length);
}

}  // namespace

void c4ltoa45(long value, char* out, int width) {
  if (out == nullptr || width == 0) return;
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  if (width > 0) {
    PlaceRight(text, out, width, ' ');
    return;
  }
  // A negative width asks for leading zeros, after the sign.
  width = -width;
  bool negative = value < 0;
  PlaceRight(text + (negative ? 1 : 0), out + (negative ? 1 : 0), width - (negative ? 1 : 0), '0');
  if (negative) out[0] = '-';
}

void c4dtoa45(double value, char* out, int width, int decimals) {
  if (out == nullptr || width <= 0) return;
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", std::max(0, std::min(decimals, 30)), value);
  PlaceRight(text, out, width, ' ');
}

void c4upper(char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

unsigned u4ncpy(char* to, const char* from, unsigned size) {
  if (to == nullptr || size == 0) return 0;
  unsigned n = 0;
  if (from != nullptr) {
    while (n + 1 < size && from[n] != '\0') {
      to[n] = from[n];
      ++n;
    }
  }
  to[n] = '\0';
  return n;
}

void* u4allocDefault(long size) { return size > 0 ? std::calloc(1, size) : nullptr; }

void* u4allocErDefault(CODE4* c4, long size) {
  void* block = u4allocDefault(size);
  if (block == nullptr) {
    c4::Error err;
    err.Fail(e4memory, "out of memory for " + std::to_string(size) + " bytes");
    c4::Report(c4, err);
  }
  return block;
}

int u4allocAgainDefault(CODE4* c4, char** block, unsigned* size, unsigned newSize) {
  if (block == nullptr || size == nullptr) return e4parmNull;
  if (newSize <= *size && *block != nullptr) return r4success;
  char* grown = static_cast<char*>(std::realloc(*block, newSize));
  if (grown == nullptr) {
    c4::Error err;
    err.Fail(e4memory, "out of memory for " + std::to_string(newSize) + " bytes");
    return c4::Report(c4, err);
  }
  unsigned old = *block == nullptr ? 0 : *size;
  std::memset(grown + old, 0, newSize - old);
  *block = grown;
  *size = newSize;
  return r4success;
}

void* u4allocFreeDefault(CODE4*, long size) { return u4allocDefault(size); }

void u4freeDefault(void* block) { std::free(block); }
