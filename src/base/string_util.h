#pragma once

// Small string utilities shared by the libraries and both tools.

#include <cstdint>
#include <string>

namespace base {

// Recognises "true"/"1" and "false"/"0" (the words in any ASCII case).
// Sets `out` and returns true only when the text was recognised.
bool TryParseBool(const char* text, bool& out);
// The value TryParseBool recognised, else `default_value`.
bool ParseBool(const char* text, bool default_value);
// Only the words "true" and "false" (any ASCII case); else `default_value`.
bool StringToBool(const std::string& text, bool default_value);
std::string BoolToString(bool value);

// 32-bit FNV-1a over the text's UTF-16 code units, low byte first.
uint32_t HashFnv1a(const std::wstring& text);

// Replaces every occurrence of `from` by `to`, scanning left to right and
// never searching the inserted text again. An empty `from` changes nothing.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// ASCII-only case folding and comparison; the process locale is never used.
char AsciiToLower(char c);
wchar_t AsciiToLower(wchar_t c);
bool AsciiIEquals(const std::string& a, const std::string& b);
bool AsciiIEquals(const std::wstring& a, const std::wstring& b);

}  // namespace base
