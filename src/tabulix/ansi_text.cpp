#include "tabulix/ansi_text.h"

#include "platform/c4/code_page.h"
#include "platform/code_page.h"

namespace tabulix {

namespace {

bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string TrimRight(const std::string& text) {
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

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace tabulix
