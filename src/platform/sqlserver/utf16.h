#pragma once

// UTF-16 (unixODBC's SQLWCHAR) to and from UTF-8 (SQLite's text). Ill-formed
// input (a lone surrogate, a broken UTF-8 sequence) becomes U+FFFD rather than
// passing corrupted text on to the database or the application.

#include <string>

namespace platform {
namespace sqlserver {

std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace sqlserver
}  // namespace platform
