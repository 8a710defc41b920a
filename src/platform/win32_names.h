#pragma once

// Windows' headers name each call that takes text by a macro standing for
// its ANSI or wide form (CopyFile for CopyFileW), which would rename the
// project's own functions of the same names in some units and not in
// others. Every C++ unit of the Windows build reads this first
// (cmake/PlatformTwins.cmake): the headers are read once, here, and the
// macros that clash are dropped. The platform twins call the wide forms by
// their full names.

#include <winsock2.h>
#include <windows.h>

#undef CopyFile
