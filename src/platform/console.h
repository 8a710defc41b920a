#pragma once

// Stand-in for the command interpreter's "pause" (system("pause")): asks the
// person at the console to acknowledge a message before the program goes on.

namespace platform {

// Writes "Press any key to continue . . ." and waits for a line, but only
// when standard input is a terminal: a program run from a script or another
// program has nobody to wait for and goes on at once, printing nothing.
void PauseConsole();

}  // namespace platform
