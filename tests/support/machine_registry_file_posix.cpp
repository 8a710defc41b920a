/*
 * Writes the body after the regedit header to registry.reg in the machine folder, replacing
 * whatever an earlier call wrote there.
 */
#include "support/machine_registry_file.h"

#include "support/temp_dir.h"

namespace testing_support {

void SetMachineRegistry(const boost::filesystem::path& machine_folder, const std::string& body) {
  WriteFile(machine_folder / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n" + body);
}

}  // namespace testing_support
