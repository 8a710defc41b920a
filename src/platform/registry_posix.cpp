#include "platform/registry.h"

#include <memory>
#include <string>

#include "platform/registry_cache.h"
#include "platform/registry_file.h"
#include "platform/winhost.h"

namespace platform {

namespace {

// Tests point WINHOST_ROOT at folders of their own, so the path is looked
// up on every query; the cache parses it again only when it changed.
std::shared_ptr<const RegistryTree> LoadRegistry() {
  return ProcessRegistryCache().Get(WinhostRoot() + "/registry.reg");
}

bool IsHiveOnly(const std::wstring& key_path) {
  return key_path.find_first_not_of(L'\\', key_path.find(L'\\')) == std::wstring::npos;
}

}  // namespace

bool RegistryKeyExists(const std::wstring& key_path) {
  const std::wstring key = CanonicalRegistryKey(key_path);
  if (key.empty()) return false;
  return IsHiveOnly(key_path) || LoadRegistry()->HasKey(key);
}

bool QueryRegistryValue(const std::wstring& key_path, const std::wstring& value_name,
                        RegistryValue* out) {
  const std::wstring key = CanonicalRegistryKey(key_path);
  if (key.empty()) return false;
  const std::shared_ptr<const RegistryTree> tree = LoadRegistry();
  const RegistryValue* value = tree->FindValue(key, FoldRegistryName(value_name));
  if (value == nullptr) return false;
  *out = *value;
  return true;
}

}  // namespace platform
