#include "platform/named_kill_point.h"

#include <cstdlib>
#include <string>

#include "platform/process_self.h"

namespace platform {

namespace {

struct KillTarget {
  std::string name;
  long hits = 0;  // 0: no point is armed
};

KillTarget ReadTarget(const char* variable) {
  KillTarget target;
  const char* value = std::getenv(variable);
  if (value == nullptr) return target;
  const std::string text = value;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return target;
  target.name = text.substr(0, colon);
  target.hits = std::strtol(text.c_str() + colon + 1, nullptr, 10);
  return target;
}

}  // namespace

void ReachNamedKillPoint(const char* variable, const char* name) {
  // A program reads one variable, once.
  static const KillTarget target = ReadTarget(variable);
  static long reached = 0;
  if (target.hits <= 0 || target.name != name) return;
  if (++reached == target.hits) KillCurrentProcess();
}

}  // namespace platform
