#include "platform/named_kill_point.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process_self.h"

namespace platform {

NamedPoint::NamedPoint(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return;
  const std::string text = value;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return;
  name_ = text.substr(0, colon);
  hits_ = std::strtol(text.c_str() + colon + 1, nullptr, 10);
}

bool NamedPoint::Hit(const char* name) {
  return hits_ > 0 && name_ == name && ++reached_ == hits_;
}

void ReachNamedKillPoint(const char* variable, const char* name) {
  static NamedPoint target(variable);
  if (target.Hit(name)) KillCurrentProcess();
}

// Opening the FIFO for reading waits until the test opens it for writing
// (a named pipe's server learns of the open), and reading it ends when the
// test closes it (a pipe's reads end when it breaks).
void HoldAtPoint(const char* fifo_variable) {
  const char* fifo = std::getenv(fifo_variable);
  if (fifo == nullptr) return;
  std::ifstream hold(fifo, std::ios::binary);
  std::string ignored;
  while (std::getline(hold, ignored)) {
  }
}

}  // namespace platform
