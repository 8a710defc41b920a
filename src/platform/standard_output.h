#pragma once

// Standard output that carries bytes as they are. The Windows C runtime
// writes standard output in text mode, where every LF becomes CR LF: right
// for the program's own line ends, wrong for text that it hands on as
// stored (a record's values may hold CR LF of their own).

#include <string>

namespace platform {

// Writes `bytes` to standard output unchanged, after what std::cout already
// holds, and flushes.
void WriteUnchanged(const std::string& bytes);

}  // namespace platform
