#include "platform/standard_output.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

namespace platform {

// Binary mode for these bytes only: what the program writes after them
// keeps its CR LF line ends.
void WriteUnchanged(const std::string& bytes) {
  std::cout.flush();
  std::fflush(stdout);
  const int fd = _fileno(stdout);
  const int mode = _setmode(fd, _O_BINARY);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
  if (mode != -1) _setmode(fd, mode);
}

}  // namespace platform
