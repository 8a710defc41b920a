#pragma once

// A folder that a program needs, made when missing. Two programs, or two
// runs of one, may need the same folder at the same moment: a test for the
// folder before creating it leaves a gap in which the other makes it and
// the create then fails. Here a create that fails on a folder that is there
// afterwards counts as made, whoever made it and when.

#include <string>

namespace base {

// Creates the folder and its missing parents with CreateDirectories. True
// when the path is a folder afterwards. A file or anything else in its
// place, or a create that fails, gives false with the create's message in
// `error`. `created`, when given, tells whether this call made the folder.
bool EnsureDirectories(const std::wstring& path, std::string* error = nullptr,
                       bool* created = nullptr);
bool EnsureDirectories(const std::string& path, std::string* error = nullptr,
                       bool* created = nullptr);

}  // namespace base
