#include "platform/sqlserver/odbc_text.h"

#include <cstring>

#include "platform/sqlserver/utf16.h"

namespace platform {
namespace sqlserver {

std::string NarrowInput(const SQLCHAR* text, SQLLEN length) {
  if (text == nullptr) return "";
  const char* chars = reinterpret_cast<const char*>(text);
  if (length == SQL_NTS) return std::string(chars);
  return length > 0 ? std::string(chars, static_cast<size_t>(length)) : std::string();
}

std::string WideInput(const SQLWCHAR* text, SQLLEN length) {
  if (text == nullptr) return "";
  std::u16string units;
  for (SQLLEN i = 0; length == SQL_NTS ? text[i] != 0 : i < length; ++i) units.push_back(text[i]);
  return Utf16ToUtf8(units);
}

TextOutput WriteNarrow(const std::string& utf8, SQLPOINTER buffer, SQLLEN buffer_length) {
  TextOutput out;
  out.length = static_cast<SQLLEN>(utf8.size());
  if (buffer == nullptr || buffer_length <= 0) {
    out.truncated = buffer != nullptr && !utf8.empty();
    return out;
  }
  size_t count = utf8.size();
  if (count >= static_cast<size_t>(buffer_length)) {
    count = static_cast<size_t>(buffer_length) - 1;
    // Stop before a cut UTF-8 sequence.
    while (count > 0 && (static_cast<unsigned char>(utf8[count]) & 0xC0) == 0x80) --count;
    out.truncated = true;
  }
  std::memcpy(buffer, utf8.data(), count);
  static_cast<char*>(buffer)[count] = '\0';
  return out;
}

TextOutput WriteWideChars(const std::string& utf8, SQLWCHAR* buffer, SQLLEN buffer_chars) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  TextOutput out;
  out.length = static_cast<SQLLEN>(wide.size());
  if (buffer == nullptr || buffer_chars <= 0) {
    out.truncated = buffer != nullptr && !wide.empty();
    return out;
  }
  size_t count = wide.size();
  if (count >= static_cast<size_t>(buffer_chars)) {
    count = static_cast<size_t>(buffer_chars) - 1;
    if (count > 0 && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) --count;
    out.truncated = true;
  }
  for (size_t i = 0; i < count; ++i) buffer[i] = wide[i];
  buffer[count] = 0;
  return out;
}

TextOutput WriteWideBytes(const std::string& utf8, SQLPOINTER buffer, SQLLEN buffer_length) {
  const SQLLEN chars = buffer_length > 0 ? buffer_length / static_cast<SQLLEN>(sizeof(SQLWCHAR)) : 0;
  TextOutput out = WriteWideChars(utf8, static_cast<SQLWCHAR*>(buffer), chars);
  out.length *= sizeof(SQLWCHAR);
  return out;
}

}  // namespace sqlserver
}  // namespace platform
