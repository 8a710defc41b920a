#pragma once

// The keys and values read from a registry export. Only the keys the file
// lists are stored, each once by its full path; a parent key exists because
// some listed key lies under it, which a lookup finds in the sorted paths.
// Storing every parent path instead would cost the square of a key's depth.

#include <cstddef>
#include <map>
#include <string>

#include "platform/registry.h"

namespace platform {

// The values of one key by ASCII-lower-cased name; "" is the default value.
using RegistryKeyValues = std::map<std::wstring, RegistryValue>;

class RegistryTree {
 public:
  // Lists a key by canonical path (see CanonicalRegistryKey) and returns its
  // values, empty when it is new.
  RegistryKeyValues& AddKey(const std::wstring& canonical);

  // Whether a canonical key is listed or lies above a listed key.
  bool HasKey(const std::wstring& canonical) const;

  // The value of a canonical key by folded name; null when missing.
  const RegistryValue* FindValue(const std::wstring& canonical, const std::wstring& folded_name) const;

  // How many keys the file listed (parents that are not listed themselves
  // are not counted).
  size_t listed_key_count() const { return keys_.size(); }

  void Clear() { keys_.clear(); }

 private:
  std::map<std::wstring, RegistryKeyValues> keys_;
};

}  // namespace platform
