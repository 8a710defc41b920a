#pragma once

// The system's own words for the few file errors the tests expect by name:
// the C library's on Linux, Windows' own messages there (whose codes also
// tell a missing file from a missing folder on the way to it).

#include <string>

namespace testing_support {

std::string FileNotFoundText();   // the last part of the path names nothing
std::string PathNotFoundText();    // a folder on the way to it is missing
std::string AlreadyExistsText();   // a folder made where something exists
std::string FileExistsText();      // a file copied onto one that exists

}  // namespace testing_support
