#pragma once

// What the system's own conversions give where they differ: on Linux the
// stand-in's (the project's codecs and iconv), on Windows
// MultiByteToWideChar's and WideCharToMultiByte's.

#include <cstddef>
#include <string>

namespace base_testing {

// The U+FFFD that invalid UTF-8 decodes to: an encoded surrogate
// (ED A0 80) and a value beyond U+10FFFF (F4 90 80 80).
size_t ReplacementsOfAnEncodedSurrogate();
size_t ReplacementsOfAValueBeyondUnicode();
// What a code page that lacks a character beyond the BMP writes for it.
std::string MarksForACharacterBeyondTheBmp();
// What code page 932 decodes a lead byte without its trail byte to.
wchar_t LoneLeadByteIn932();

}  // namespace base_testing
