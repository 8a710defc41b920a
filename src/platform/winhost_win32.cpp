#include "platform/winhost.h"

#include <cstdlib>

namespace platform {

// On Windows the registry and the special folders are the system's own;
// only the SQL Server stand-in, a test tool, keeps its instances here.
std::string WinhostRoot() {
  const char* root = std::getenv("WINHOST_ROOT");
  return (root != nullptr && *root != '\0') ? root : "C:/ProgramData/winhost";
}

}  // namespace platform
