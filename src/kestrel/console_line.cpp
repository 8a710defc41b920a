#include "kestrel/console_line.h"

#include <iostream>

namespace kes {

namespace {

// Only the main thread prints.
bool line_open = false;

}  // namespace

void LeaveConsoleLineOpen() { line_open = true; }

void EndOpenConsoleLine() {
  if (line_open) EndConsoleLine();
}

void EndConsoleLine() {
  std::cout << std::endl;
  line_open = false;
}

}  // namespace kes
