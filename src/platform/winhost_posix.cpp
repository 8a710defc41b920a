#include "platform/winhost.h"

#include <cstdlib>

namespace platform {

std::string WinhostRoot() {
  const char* root = std::getenv("WINHOST_ROOT");
  return (root != nullptr && *root != '\0') ? root : "/var/lib/winhost";
}

}  // namespace platform
