#include "kestrel/support/machine_registry.h"

#include <cstdlib>

#include "support/temp_dir.h"

namespace testing_support {

namespace {

// regedit's export escapes backslashes and quotes in string data.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

void SetMachineRegistryStrings(const std::string& key,
                               const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\" + key + "]\n";
  for (const auto& value : values) {
    text += "\"" + Escaped(value.first) + "\"=\"" + Escaped(value.second) + "\"\n";
  }
  WriteFile(std::string(std::getenv("WINHOST_ROOT")) + "/registry.reg", text);
}

}  // namespace testing_support
