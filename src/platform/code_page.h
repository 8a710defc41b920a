#pragma once

// Stand-in for the platform's code-page conversions (MultiByteToWideChar and
// WideCharToMultiByte). Wide text holds one Unicode code point per element.
//
// UTF-8 and code page 1252 are converted by the project's own codecs, which
// behave as Windows does; every other code page goes through iconv.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The machine's ANSI code page: $WINHOST_ACP, by default 1252. Read on each
// call so that tests can change it; never taken from the process locale.
uint32_t AnsiCodePage();

// Decodes `size` bytes of `code_page` (0 means the ANSI code page). Bytes that
// are not valid in the code page decode to U+FFFD (UTF-8 and multi-byte code
// pages) or to the C1 control of the same value (undefined single bytes of
// the 125x code pages), as Windows does without error flags.
// Returns false only when the code page is unknown.
bool DecodeCodePage(uint32_t code_page, const char* bytes, size_t size, std::wstring* out);

// Encodes `size` characters into `code_page`. UTF-8 turns lone surrogates and
// values beyond U+10FFFF into U+FFFD; other code pages turn every character
// they cannot represent into '?', never a best-fit look-alike.
// Returns false only when the code page is unknown.
bool EncodeCodePage(uint32_t code_page, const wchar_t* text, size_t size, std::string* out);

}  // namespace platform
