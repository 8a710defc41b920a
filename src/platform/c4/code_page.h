#pragma once

// A table's text is bytes in the code page its header names (the code page
// mark, byte 29 of the DBF header). Four East Asian code pages store some
// characters in two bytes; cutting or upper-casing such text must never
// split a character or touch its second byte.

#include <cstddef>

namespace c4 {

// Windows code page of a code page mark; 0 when the mark names none.
int CodePageFromMark(unsigned char mark);

// The mark FoxPro writes for a code page; 0 when it has none.
unsigned char MarkFromCodePage(int code_page);

// Whether `byte` begins a two-byte character in code page 932, 936, 949 or
// 950; always false for the single-byte code pages.
bool IsLeadByte(int code_page, unsigned char byte);

// Length of the longest start of `text` that fits in `width` bytes without
// ending between the two bytes of one character.
size_t FitToWidth(const char* text, size_t length, size_t width, int code_page);

// Upper-cases ASCII letters in place, skipping the second byte of every
// two-byte character (which may look like an ASCII letter).
void UpperAscii(char* text, size_t length, int code_page);

}  // namespace c4
