#include "platform/named_kill_point.h"

#include <cstdlib>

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

}  // namespace platform
