#include "platform/environment.h"

#include <cstdlib>

namespace platform {

// _putenv_s changes the C runtime's copy, which getenv reads, and the
// system's, which children inherit; an empty value removes the variable.
bool SetEnvironment(const std::string& name, const std::string& value) {
  return _putenv_s(name.c_str(), value.c_str()) == 0;
}

bool UnsetEnvironment(const std::string& name) { return _putenv_s(name.c_str(), "") == 0; }

}  // namespace platform
