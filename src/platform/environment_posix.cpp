/*
 * Wraps setenv and unsetenv; the 1 lets setenv replace a value already set.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

bool SetEnvironment(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironment(const std::string& name) { return unsetenv(name.c_str()) == 0; }

}  // namespace platform
