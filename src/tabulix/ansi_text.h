#pragma once

// Texts of the ANSI code page, where some characters take two bytes: the
// trailing white space of a text is cut without ever splitting a character.

#include <string>

namespace tabulix {

// `text` without its trailing blanks, tabs and line breaks. The second byte
// of a two-byte character is never taken for white space.
std::string TrimRight(const std::string& text);

// `utf8` in the ANSI code page. False, with `ansi` holding what the
// conversion made of it, when `utf8` holds bytes that are no UTF-8 or a
// character that the code page cannot hold.
bool Utf8ToAnsiExactly(const std::string& utf8, std::string* ansi);

// Whether the text is empty or holds only blanks.
bool IsBlank(const std::string& text);

}  // namespace tabulix
