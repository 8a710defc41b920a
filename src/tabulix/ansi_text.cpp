#include "tabulix/ansi_text.h"

#include "base/code_page.h"
#include "platform/c4/code_page.h"
#include "platform/code_page.h"

namespace tabulix {

namespace {

bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lead bytes of every double-byte code page are 0x81 and above: a text
// without such bytes is trimmed from its end, whatever the code page.
bool IsPlainAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string TrimRight(const std::string& text) {
  if (IsPlainAscii(text)) {
    size_t end = text.size();
    while (end > 0 && IsWhite(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(0, end);
  }
  const int code_page = static_cast<int>(platform::AnsiCodePage());
  size_t end = 0;  // just past the last character that is not white space
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t width = c4::IsLeadByte(code_page, c) && i + 1 < text.size() ? 2 : 1;
    if (width == 2 || !IsWhite(c)) end = i + width;
    i += width;
  }
  return text.substr(0, end);
}

bool Utf8ToAnsiExactly(const std::string& utf8, std::string* ansi) {
  const std::wstring wide = base::Utf8ToWide(utf8);
  *ansi = base::WideToAnsi(wide);
  // Bad bytes decode to U+FFFD, which does not encode back to them; a
  // character the code page lacks comes back as another one.
  return base::WideToUtf8(wide) == utf8 && base::AnsiToWide(*ansi) == wide;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace tabulix
