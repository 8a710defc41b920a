#pragma once

// Whole-file reading and line writing. Bytes are read and written as they
// are: no line-end translation happens on the way.

#include <string>

namespace base {

// Reads the file into `out`. Whole, an empty file counts as a failed read.
// By lines, the lines are joined without their line ends (LF, or CR LF).
// False, with `out` untouched, when the file cannot be opened or read.
bool ReadFileToString(const std::wstring& path, std::string& out, bool by_lines);

// Writes the text and a CR LF line end, appending or replacing the file.
// False when the file cannot be opened, written, flushed or closed.
bool WriteLineToFile(const std::wstring& path, const std::string& text, bool append);

}  // namespace base
