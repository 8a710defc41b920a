#pragma once

// Arguments that callers pass base64-encoded (standard alphabet), so that
// any bytes of the ANSI code page survive the command line.

#include <string>

namespace tabulix {

// Decodes from the start up to the first "=" or the first character outside
// the alphabet; a last group of two or three characters gives one or two
// bytes, a single one nothing. The text ends at the first NUL byte decoded.
std::string Base64DecodeArgs(const std::string& encoded);

}  // namespace tabulix
