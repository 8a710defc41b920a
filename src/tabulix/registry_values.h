#pragma once

// The two registry values the tool reads: "Kelvase", which turns off the
// rewriting of patient files at open, and "Brackwell", the folder that
// holds every patient folder.

#include <string>

namespace tabulix {

// The DWORD `value_name` of `key` (below "Software"), looked up under
// HKEY_CURRENT_USER\Software, HKEY_USERS\.DEFAULT\Software and
// HKEY_LOCAL_MACHINE\Software\Classes in this order; the first key that
// holds it as REG_DWORD gives it. Otherwise `*value` is `default_value`
// and the result false. The value is then raised to `lower` and lowered
// to `upper`, each -100000 meaning no bound.
bool ReadRegistryDword(const std::string& key, const std::string& value_name, long* value,
                       long default_value, long lower, long upper);

// The REG_SZ value "Brackwell" of HKEY_LOCAL_MACHINE\SOFTWARE\Classes\PELLAM
// as a path (UTF-8); false when it is missing or of another type.
bool ReadPatientFolderRoot(std::string* root);

}  // namespace tabulix
