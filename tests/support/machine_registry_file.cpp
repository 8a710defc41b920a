/*
 * Puts a backslash before each backslash or quote and wraps the text in quotes: C:\a becomes
 * "C:\\a".
 */
#include "support/machine_registry_file.h"

namespace testing_support {

std::string RegistryString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace testing_support
