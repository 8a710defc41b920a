#pragma once

// Log and report lines are records, one a line. A folder name or a
// patient's value may hold a line feed or another control character; raw,
// it would start a forged line of its own or put bytes into the file that
// no reader expects. The message field ("%v") of the tool's line patterns
// therefore writes every control character (U+0000 to U+001F and U+007F)
// escaped: "\n", "\r", "\t", other ones as "\xHH" in lower-case hex.

#include <string>

#include <spdlog/pattern_formatter.h>

namespace kes {

// Appends `text` with its control characters escaped.
void AppendEscaped(const char* text, size_t size, spdlog::memory_buf_t& dest);
std::string EscapeControlCharacters(const std::string& text);

// Makes `formatter` write its message field escaped; call before its
// set_pattern.
void EscapeMessageField(spdlog::pattern_formatter& formatter);

}  // namespace kes
