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

// Makes a new file holding `bytes` that no reader ever sees partly written
// and that never replaces anything: false when no file was made, with
// `exists` telling whether something already had the path (set on every
// call) and `error` the system's message for a failure.
bool WriteNewFile(const std::wstring& path, const std::string& bytes, bool& exists,
                  std::string* error = nullptr);

}  // namespace base
