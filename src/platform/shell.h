#pragma once

// Stand-in for the shell's "open" verb (ShellExecuteW with "open"): hands a
// document to the program the user chose for it. On Linux that program is
// named by $WINHOST_SHELL_OPEN; when it is not set nothing is started.

#include <string>

namespace platform {

// Starts the viewer on `path_utf8` without waiting for it. False when a
// viewer is named but cannot be started; true otherwise (also when no viewer
// is named), with the reason in `error` on failure.
bool ShellOpen(const std::string& path_utf8, std::string* error);

}  // namespace platform
