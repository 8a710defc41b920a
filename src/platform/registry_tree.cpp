#include "platform/registry_tree.h"

#include <string>

namespace platform {

RegistryKeyValues& RegistryTree::AddKey(const std::wstring& canonical) { return keys_[canonical]; }

bool RegistryTree::HasKey(const std::wstring& canonical) const {
  if (keys_.count(canonical) != 0) return true;
  // The keys under it sort together, right from the path with a backslash
  // behind it: the first path from there either is one of them or none is.
  const std::wstring below = canonical + L'\\';
  const auto next = keys_.lower_bound(below);
  return next != keys_.end() && next->first.compare(0, below.size(), below) == 0;
}

const RegistryValue* RegistryTree::FindValue(const std::wstring& canonical,
                                             const std::wstring& folded_name) const {
  const auto key = keys_.find(canonical);
  if (key == keys_.end()) return nullptr;
  const auto value = key->second.find(folded_name);
  return value == key->second.end() ? nullptr : &value->second;
}

}  // namespace platform
