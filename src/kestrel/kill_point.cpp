// Only the test build of the program compiles this file (see kill_point.h).

#include "kestrel/kill_point.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process_self.h"

namespace kes {

namespace {

struct PointTarget {
  std::string name;
  long hits = 0;  // 0: no point is armed
};

// "<name>:<n>" from the environment variable.
PointTarget ReadTarget(const char* variable) {
  PointTarget target;
  const char* value = std::getenv(variable);
  if (value == nullptr) return target;
  const std::string text = value;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return target;
  target.name = text.substr(0, colon);
  target.hits = std::strtol(text.c_str() + colon + 1, nullptr, 10);
  return target;
}

// Opening the FIFO for reading waits until the test opens it for writing,
// and reading it ends when the test closes it.
void HoldAtPoint() {
  const char* fifo = std::getenv("KESTREL_HOLD_FIFO");
  if (fifo == nullptr) return;
  std::ifstream hold(fifo, std::ios::binary);
  std::string ignored;
  while (std::getline(hold, ignored)) {
  }
}

}  // namespace

void ReachKillPoint(const char* name) {
  static const PointTarget kill = ReadTarget("KESTREL_KILL_AT");
  static const PointTarget hold = ReadTarget("KESTREL_HOLD_AT");
  static long kill_reached = 0;
  static long hold_reached = 0;
  if (kill.hits > 0 && kill.name == name && ++kill_reached == kill.hits) {
    platform::KillCurrentProcess();
  }
  if (hold.hits > 0 && hold.name == name && ++hold_reached == hold.hits) HoldAtPoint();
}

}  // namespace kes
