#pragma once

// A file that even the superuser can neither rename nor remove, for tests
// of moves and removals that must fail.

#include <string>

namespace testing_support {

// Sets or clears the file's immutable flag; false where the file system or
// the process's rights do not allow it, and always in the Windows build
// (immutable_file_win32.cpp says why).
bool SetImmutable(const std::string& path, bool immutable);

}  // namespace testing_support
