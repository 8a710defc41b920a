#pragma once

// Setting the process's environment variables, which the children it
// starts inherit and getenv reads at once.

#include <string>

namespace platform {

bool SetEnvironment(const std::string& name, const std::string& value);
bool UnsetEnvironment(const std::string& name);

}  // namespace platform
