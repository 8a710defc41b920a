#pragma once

// Conversions between the system's three text encodings: wide text
// (std::wstring, one element per Unicode code point on Linux), UTF-8, and
// the machine's ANSI code page. None of them throws; bad input bytes and
// unmappable characters are converted the way Windows converts them.

#include <cstdint>
#include <string>

namespace base {

// Code page numbers as Windows numbers them.
constexpr uint32_t kCodePageAnsi = 0;  // the machine's ANSI code page
constexpr uint32_t kCodePageUtf8 = 65001;
constexpr uint32_t kCodePageGb18030 = 54936;

std::wstring MultiByteToWide(const std::string& text, uint32_t code_page);
std::string WideToMultiByte(const std::wstring& text, uint32_t code_page);

std::wstring AnsiToWide(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
std::string WideToUtf8(const std::wstring& text);
std::string AnsiToUtf8(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);

}  // namespace base
