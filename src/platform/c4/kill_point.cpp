// Only the test build of the tool compiles this file (see kill_point.h).

#include "platform/c4/kill_point.h"

#include <cstdlib>
#include <string>

#include "platform/process_self.h"

namespace c4 {

namespace {

struct KillTarget {
  std::string name;
  long hits = 0;  // 0: no point is armed
};

KillTarget ReadTarget() {
  KillTarget target;
  const char* value = std::getenv("TABULIX_KILL_AT");
  if (value == nullptr) return target;
  const std::string text = value;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return target;
  target.name = text.substr(0, colon);
  target.hits = std::strtol(text.c_str() + colon + 1, nullptr, 10);
  return target;
}

}  // namespace

void ReachKillPoint(const char* name) {
  static const KillTarget target = ReadTarget();
  static long reached = 0;
  if (target.hits <= 0 || target.name != name) return;
  if (++reached == target.hits) platform::KillCurrentProcess();
}

}  // namespace c4
