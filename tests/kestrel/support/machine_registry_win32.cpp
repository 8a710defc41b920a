#include "kestrel/support/machine_registry.h"

#include <windows.h>

#include <stdexcept>

#include "base/code_page.h"

namespace testing_support {

void SetMachineRegistryStrings(const std::string& key,
                               const std::vector<std::pair<std::string, std::string>>& values) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, base::Utf8ToWide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create the registry key " + key);
  }
  for (const auto& value : values) {
    const std::wstring data = base::Utf8ToWide(value.second);
    const LONG done = RegSetValueExW(handle, base::Utf8ToWide(value.first).c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(data.c_str()),
                                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (done != ERROR_SUCCESS) {
      RegCloseKey(handle);
      throw std::runtime_error("cannot set the registry value " + value.first);
    }
  }
  RegCloseKey(handle);
}

}  // namespace testing_support
