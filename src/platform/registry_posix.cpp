#include "platform/registry.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry_file.h"
#include "platform/winhost.h"

namespace platform {

namespace {

// The file is read on every query: the system reads only a handful of
// values per run, and tests point WINHOST_ROOT at folders of their own.
RegistryTree LoadRegistry() {
  RegistryTree tree;
  std::ifstream in(WinhostRoot() + "/registry.reg", std::ios::binary);
  if (!in) return tree;  // no file: an empty registry
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ParseRegistryFile(bytes, &tree);
  return tree;
}

bool IsHiveOnly(const std::wstring& key_path) {
  return key_path.find_first_not_of(L'\\', key_path.find(L'\\')) == std::wstring::npos;
}

}  // namespace

bool RegistryKeyExists(const std::wstring& key_path) {
  const std::wstring key = CanonicalRegistryKey(key_path);
  if (key.empty()) return false;
  return IsHiveOnly(key_path) || LoadRegistry().count(key) != 0;
}

bool QueryRegistryValue(const std::wstring& key_path, const std::wstring& value_name,
                        RegistryValue* out) {
  const std::wstring key = CanonicalRegistryKey(key_path);
  if (key.empty()) return false;
  const RegistryTree tree = LoadRegistry();
  const auto found_key = tree.find(key);
  if (found_key == tree.end()) return false;
  const auto found_value = found_key->second.find(FoldRegistryName(value_name));
  if (found_value == found_key->second.end()) return false;
  *out = found_value->second;
  return true;
}

}  // namespace platform
