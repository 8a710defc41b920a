#include "base/string_util.h"


namespace base {

namespace {

template <typename Char>
bool AsciiIEqualsImpl(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  }
  return true;
}

template <typename String>
void ReplaceAllImpl(String& text, const String& from, const String& to) {
  if (from.empty()) return;
  for (size_t pos = text.find(from); pos != String::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();  // the inserted text is never searched again
  }
}

void HashByte(uint32_t& hash, uint8_t byte) {
  hash ^= byte;
  hash *= 16777619u;
}

void HashUnit(uint32_t& hash, uint32_t unit) {
  HashByte(hash, static_cast<uint8_t>(unit & 0xFF));
  HashByte(hash, static_cast<uint8_t>(unit >> 8));
}

}  // namespace

char AsciiToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
wchar_t AsciiToLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool AsciiIEquals(const std::string& a, const std::string& b) { return AsciiIEqualsImpl(a, b); }
bool AsciiIEquals(const std::wstring& a, const std::wstring& b) { return AsciiIEqualsImpl(a, b); }

bool TryParseBool(const char* text, bool& out) {
  if (text == nullptr) return false;
  const std::string value(text);
  if (AsciiIEquals(value, "true") || value == "1") {
    out = true;
    return true;
  }
  if (AsciiIEquals(value, "false") || value == "0") {
    out = false;
    return true;
  }
  return false;
}

bool ParseBool(const char* text, bool default_value) {
  bool value = default_value;
  TryParseBool(text, value);
  return value;
}

bool StringToBool(const std::string& text, bool default_value) {
  if (AsciiIEquals(text, "false")) return false;
  if (AsciiIEquals(text, "true")) return true;
  return default_value;
}

std::string BoolToString(bool value) { return value ? "true" : "false"; }

uint32_t HashFnv1a(const std::wstring& text) {
  uint32_t hash = 2166136261u;
  for (wchar_t c : text) {
    const uint32_t cp = static_cast<uint32_t>(c);
    if (cp > 0xFFFF && cp <= 0x10FFFF) {
      // The hash is defined over UTF-16, so a supplementary character
      // counts as its surrogate pair.
      HashUnit(hash, 0xD800 + ((cp - 0x10000) >> 10));
      HashUnit(hash, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      HashUnit(hash, cp & 0xFFFF);
    }
  }
  return hash;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  ReplaceAllImpl(text, from, to);
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  ReplaceAllImpl(text, from, to);
}

}  // namespace base
