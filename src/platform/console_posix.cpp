#include "platform/console.h"

#include <unistd.h>

#include <iostream>
#include <string>

namespace platform {

void PauseConsole() {
  if (!isatty(STDIN_FILENO)) return;
  std::cout << "Press any key to continue . . ." << std::flush;
  // A terminal hands over its input a line at a time, so the key that ends
  // the wait is the Enter key.
  std::string line;
  std::getline(std::cin, line);
}

}  // namespace platform
