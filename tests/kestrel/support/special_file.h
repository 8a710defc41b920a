#pragma once

// Files that are neither regular files nor folders, where a program expects
// one of its own.

#include <boost/filesystem/path.hpp>

namespace testing_support {

// A named pipe (FIFO) at `path`; false where the system makes none in a
// folder (Windows keeps its named pipes apart).
bool MakeFifo(const boost::filesystem::path& path);

}  // namespace testing_support
