#pragma once

// The text rules of a journal line, shared by the reader and the writer:
// names, the escaping of values and the UTF-8 check. The format itself is
// described in tools/README.md.

#include <string>

namespace journal {

constexpr char kVersionLine[] = "KESTREL-JOURNAL 1";
constexpr char kVersionPrefix[] = "KESTREL-JOURNAL ";
constexpr char kEndWord[] = "END";

// A kind or a key: one or more of a-z, 0-9 and '_'.
bool IsName(const std::string& text);

// The value with '\' '\t' '\n' '\r' written as "\\" "\t" "\n" "\r", so
// that it never holds a tab or a line break.
std::string Escape(const std::string& value);
// The reverse of Escape; false on a backslash followed by anything else or
// by nothing.
bool Unescape(const std::string& text, std::string& value);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF).
bool IsUtf8(const std::string& text);

}  // namespace journal
