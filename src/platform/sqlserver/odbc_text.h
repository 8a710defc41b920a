#pragma once

// Text crossing the ODBC interface: narrow strings (UTF-8) and SQLWCHAR
// strings (UTF-16) in, and out into application buffers with ODBC's rules
// for lengths, terminators and truncation.

#include <sql.h>
#include <sqlucode.h>

#include <string>

namespace platform {
namespace sqlserver {

// `length` is a count of bytes or SQL_NTS.
std::string NarrowInput(const SQLCHAR* text, SQLLEN length);
// `length` is a count of characters (SQLWCHAR units) or SQL_NTS.
std::string WideInput(const SQLWCHAR* text, SQLLEN length);

// How a text went out: its whole length (in the unit the function counts),
// and whether the buffer cut it short.
struct TextOutput {
  SQLLEN length = 0;
  bool truncated = false;
};

// Into a buffer of `buffer_length` bytes, lengths in bytes.
TextOutput WriteNarrow(const std::string& utf8, SQLPOINTER buffer, SQLLEN buffer_length);
// Into a buffer of `buffer_chars` SQLWCHARs, lengths in characters.
TextOutput WriteWideChars(const std::string& utf8, SQLWCHAR* buffer, SQLLEN buffer_chars);
// Into a buffer of `buffer_length` bytes, lengths in bytes (SQLGetInfoW,
// SQLColAttributeW, SQLGetDiagFieldW count bytes).
TextOutput WriteWideBytes(const std::string& utf8, SQLPOINTER buffer, SQLLEN buffer_length);

}  // namespace sqlserver
}  // namespace platform
