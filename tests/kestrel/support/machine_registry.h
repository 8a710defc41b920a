#pragma once

// Values of the machine's registry set up by a test: on Linux the file
// registry.reg under WINHOST_ROOT, written anew with this one key; on
// Windows the system's registry, whose key keeps its other values.

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// String values (REG_SZ) of the key, a path below HKEY_LOCAL_MACHINE.
void SetMachineRegistryStrings(const std::string& key,
                               const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace testing_support
