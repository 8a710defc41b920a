#pragma once

// Files that are neither regular files nor folders, where a program expects
// one of its own.

#include <boost/filesystem/path.hpp>

namespace testing_support {

// A named pipe (FIFO) at `path`; false where the system makes none in a
// folder (Windows keeps its named pipes apart).
bool MakeFifo(const boost::filesystem::path& path);

// A link at `link` to `target`, an absolute path: a symbolic link on Linux;
// on Windows a junction when `target` is a folder (the link any user can
// make), else a symbolic link. False where the system makes none.
bool MakeLink(const boost::filesystem::path& target, const boost::filesystem::path& link);

}  // namespace testing_support
