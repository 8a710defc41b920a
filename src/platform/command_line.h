#pragma once

// How a Windows command line reads as an argument vector, for the layers
// that must hand a child its arguments one by one.
//
// The rules are those of the Microsoft C runtime (the universal CRT):
// - The program, the first argument, ends at the first blank or tab outside
//   double quotes; every double quote in it only toggles quoting and is
//   dropped, and backslashes are always literal: "C:\dir\" is C:\dir\.
// - The other arguments are separated by blanks and tabs outside double
//   quotes. Inside them, 2n backslashes before a double quote give n
//   backslashes and the quote toggles quoting; 2n+1 backslashes before a
//   double quote give n backslashes and a literal quote; backslashes
//   anywhere else are literal. Inside a quoted region "" gives one literal
//   quote and quoting goes on. An argument "" is an empty argument, and a
//   quote left open runs to the end of the line.
// - Blanks and tabs before the program and at the end are dropped.

#include <string>
#include <vector>

namespace platform {

// The arguments of `command_line`, the program first; empty when the line
// holds only blanks and tabs.
std::vector<std::wstring> SplitCommandLine(const std::wstring& command_line);

}  // namespace platform
