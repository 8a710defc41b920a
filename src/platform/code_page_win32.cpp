#include "platform/code_page.h"

#include <windows.h>

#include <climits>

namespace platform {

namespace {

constexpr uint32_t kUtf8 = 65001;

uint32_t Resolve(uint32_t code_page) { return code_page == 0 ? AnsiCodePage() : code_page; }

// The code pages whose conversions refuse every flag (the documented list).
bool TakesNoFlags(uint32_t code_page) {
  return code_page == kUtf8 || code_page == 65000 || code_page == 42 || code_page == 54936 ||
         code_page == 52936 || (code_page >= 50220 && code_page <= 50229) ||
         (code_page >= 57002 && code_page <= 57011);
}

}  // namespace

// The system locale's ANSI code page. The processes themselves run with
// UTF-8 as their own code page (their manifest asks for it), so that narrow
// paths mean the same as on Linux; GetACP() would then say 65001.
uint32_t AnsiCodePage() {
  DWORD code_page = 0;
  if (GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                      reinterpret_cast<wchar_t*>(&code_page), sizeof(code_page) / sizeof(wchar_t)) == 0 ||
      code_page == 0) {
    return 1252;
  }
  return code_page;
}

bool DecodeCodePage(uint32_t code_page, const char* bytes, size_t size, std::wstring* out) {
  code_page = Resolve(code_page);
  if (!IsValidCodePage(code_page)) return false;
  while (size > 0) {
    // Pieces that an int can count; a multi-byte character cut at a piece's
    // end is not a concern for the sizes the system handles.
    const int piece = static_cast<int>(size > INT_MAX / 2 ? INT_MAX / 2 : size);
    const int n = MultiByteToWideChar(code_page, 0, bytes, piece, nullptr, 0);
    if (n <= 0) return false;
    const size_t start = out->size();
    out->resize(start + static_cast<size_t>(n));
    MultiByteToWideChar(code_page, 0, bytes, piece, &(*out)[start], n);
    bytes += piece;
    size -= static_cast<size_t>(piece);
  }
  return true;
}

bool EncodeCodePage(uint32_t code_page, const wchar_t* text, size_t size, std::string* out) {
  code_page = Resolve(code_page);
  if (!IsValidCodePage(code_page)) return false;
  // No best-fit look-alikes: an unmapped character becomes '?'.
  const DWORD flags = TakesNoFlags(code_page) ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = TakesNoFlags(code_page) ? nullptr : "?";
  while (size > 0) {
    const int piece = static_cast<int>(size > INT_MAX / 4 ? INT_MAX / 4 : size);
    const int n = WideCharToMultiByte(code_page, flags, text, piece, nullptr, 0, fallback, nullptr);
    if (n <= 0) return false;
    const size_t start = out->size();
    out->resize(start + static_cast<size_t>(n));
    WideCharToMultiByte(code_page, flags, text, piece, &(*out)[start], n, fallback, nullptr);
    text += piece;
    size -= static_cast<size_t>(piece);
  }
  return true;
}

}  // namespace platform
