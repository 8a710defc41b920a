#include "platform/registry.h"

#include <cstring>
#include <vector>

#include "platform/win32_text.h"

namespace platform {

namespace {

struct Hive {
  const wchar_t* full;
  const wchar_t* brief;
  HKEY key;
};

const Hive kHives[] = {
    {L"HKEY_LOCAL_MACHINE", L"HKLM", HKEY_LOCAL_MACHINE},
    {L"HKEY_CURRENT_USER", L"HKCU", HKEY_CURRENT_USER},
    {L"HKEY_USERS", L"HKU", HKEY_USERS},
    {L"HKEY_CLASSES_ROOT", L"HKCR", HKEY_CLASSES_ROOT},
};

// The hive and the subkey path of `key_path`; false for an unknown hive.
bool SplitKey(const std::wstring& key_path, HKEY* hive, std::wstring* subkey) {
  const size_t slash = key_path.find(L'\\');
  const std::wstring head = key_path.substr(0, slash);
  for (const Hive& candidate : kHives) {
    if (CompareStringOrdinal(head.c_str(), -1, candidate.full, -1, TRUE) == CSTR_EQUAL ||
        CompareStringOrdinal(head.c_str(), -1, candidate.brief, -1, TRUE) == CSTR_EQUAL) {
      *hive = candidate.key;
      const size_t start = slash == std::wstring::npos ? key_path.size() : key_path.find_first_not_of(L'\\', slash);
      *subkey = start == std::wstring::npos ? std::wstring() : key_path.substr(start);
      return true;
    }
  }
  return false;
}

class OpenKey {
 public:
  explicit OpenKey(const std::wstring& key_path) {
    HKEY hive = nullptr;
    std::wstring subkey;
    if (!SplitKey(key_path, &hive, &subkey)) return;
    if (RegOpenKeyExW(hive, subkey.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::wstring TextOf(const std::vector<uint8_t>& bytes) {
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

}  // namespace

bool RegistryKeyExists(const std::wstring& key_path) {
  OpenKey key(key_path);
  return key.get() != nullptr;
}

bool QueryRegistryValue(const std::wstring& key_path, const std::wstring& value_name,
                        RegistryValue* out) {
  OpenKey key(key_path);
  if (key.get() == nullptr) return false;
  const wchar_t* name = value_name.empty() ? nullptr : value_name.c_str();
  DWORD type = REG_NONE;
  DWORD size = 0;
  LSTATUS rc = RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size);
  std::vector<uint8_t> bytes;
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    bytes.resize(size);
    rc = RegQueryValueExW(key.get(), name, nullptr, &type, bytes.empty() ? nullptr : bytes.data(), &size);
    if (rc == ERROR_SUCCESS) break;
  }
  if (rc != ERROR_SUCCESS) return false;
  bytes.resize(size);
  RegistryValue value;
  value.type = type;
  value.bytes = bytes;
  value.text = TextOf(bytes);
  if (type == REG_DWORD && bytes.size() >= sizeof(uint32_t)) std::memcpy(&value.dword, bytes.data(), sizeof(uint32_t));
  *out = std::move(value);
  return true;
}

}  // namespace platform
