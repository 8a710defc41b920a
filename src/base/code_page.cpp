#include "base/code_page.h"

#include "platform/code_page.h"

namespace base {

std::wstring MultiByteToWide(const std::string& text, uint32_t code_page) {
  std::wstring out;
  if (text.empty()) return out;
  // An unknown code page converts to nothing, as a failed size query does.
  if (!platform::DecodeCodePage(code_page, text.data(), text.size(), &out)) out.clear();
  return out;
}

std::string WideToMultiByte(const std::wstring& text, uint32_t code_page) {
  std::string out;
  if (text.empty()) return out;
  if (!platform::EncodeCodePage(code_page, text.data(), text.size(), &out)) out.clear();
  return out;
}

std::wstring AnsiToWide(const std::string& text) { return MultiByteToWide(text, kCodePageAnsi); }
std::wstring Utf8ToWide(const std::string& text) { return MultiByteToWide(text, kCodePageUtf8); }
std::string WideToAnsi(const std::wstring& text) { return WideToMultiByte(text, kCodePageAnsi); }
std::string WideToUtf8(const std::wstring& text) { return WideToMultiByte(text, kCodePageUtf8); }
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }
std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }

}  // namespace base
