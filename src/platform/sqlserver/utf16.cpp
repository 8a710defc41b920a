#include "platform/sqlserver/utf16.h"

#include "platform/code_page.h"

namespace platform {
namespace sqlserver {

namespace {

constexpr uint32_t kUtf8 = 65001;

void AppendUtf16(char32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

// The platform's UTF-8 codec joins a surrogate pair held as two elements and
// turns lone surrogates and broken sequences into U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text) {
  const std::wstring units(text.begin(), text.end());
  std::string out;
  EncodeCodePage(kUtf8, units.data(), units.size(), &out);
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::wstring code_points;
  DecodeCodePage(kUtf8, text.data(), text.size(), &code_points);
  std::u16string out;
  out.reserve(code_points.size());
  for (wchar_t cp : code_points) AppendUtf16(static_cast<char32_t>(cp), &out);
  return out;
}

}  // namespace sqlserver
}  // namespace platform
