#include "platform/console.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace platform {

// Only a console input waits: standard input from a file, a pipe or
// nothing at all (a run from a script or another program) goes on at once.
void PauseConsole() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return;
  std::cout << "Press any key to continue . . ." << std::flush;
  std::string line;
  std::getline(std::cin, line);
}

}  // namespace platform
