/*
 * Reads settings from the Windows registry: a DWORD looked up under three roots in turn and kept
 * within bounds, and the string naming the patient folder root.
 */
#include "tabulix/registry_values.h"

#include "base/code_page.h"
#include "platform/registry.h"

namespace tabulix {

namespace {

// Passed as `lower` or `upper`, it leaves that side unbounded.
constexpr long kNoBound = -100000;

}  // namespace

// The first root holding a DWORD wins, and the default stands otherwise. Either is clamped: with
// bounds 1 and 10, a stored 25 gives 10 and true.
bool ReadRegistryDword(const std::string& key, const std::string& value_name, long* value,
                       long default_value, long lower, long upper) {
  static const char* const kPrefixes[] = {"HKEY_CURRENT_USER\\Software\\",
                                          "HKEY_USERS\\.DEFAULT\\Software\\",
                                          "HKEY_LOCAL_MACHINE\\Software\\Classes\\"};
  bool found = false;
  *value = default_value;
  for (const char* prefix : kPrefixes) {
    platform::RegistryValue read;
    if (platform::QueryRegistryValue(base::AnsiToWide(prefix + key), base::AnsiToWide(value_name),
                                     &read) &&
        read.type == platform::kRegDword) {
      *value = static_cast<long>(read.dword);
      found = true;
      break;
    }
  }
  if (lower != kNoBound && *value < lower) *value = lower;
  if (upper != kNoBound && *value > upper) *value = upper;
  return found;
}

// Only a string value counts; `root` is untouched on false.
bool ReadPatientFolderRoot(std::string* root) {
  platform::RegistryValue read;
  if (!platform::QueryRegistryValue(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PELLAM", L"Brackwell",
                                    &read) ||
      read.type != platform::kRegString) {
    return false;
  }
  *root = base::WideToUtf8(read.text);
  return true;
}

}  // namespace tabulix
