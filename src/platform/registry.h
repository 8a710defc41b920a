#pragma once

// Stand-in for reading the Windows registry (RegOpenKeyEx, RegQueryValueEx).
// The machine's registry is the file $WINHOST_ROOT/registry.reg in the
// format regedit exports; the system only ever reads it.
//
// A key path starts with its hive, by full name or short form
// (HKEY_LOCAL_MACHINE or HKLM, HKEY_CURRENT_USER or HKCU, HKEY_USERS or HKU,
// HKEY_CLASSES_ROOT or HKCR, the machine's part of which it is: the key
// HKLM\SOFTWARE\Classes), followed by the subkeys, all separated by
// backslashes. Key and value names match ignoring ASCII case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Value types, numbered as Windows numbers them. Other numbers that a
// hex(N): entry gives are kept as they are.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegString = 1;        // REG_SZ
constexpr uint32_t kRegExpandString = 2;  // REG_EXPAND_SZ
constexpr uint32_t kRegBinary = 3;        // REG_BINARY
constexpr uint32_t kRegDword = 4;         // REG_DWORD
constexpr uint32_t kRegMultiString = 7;   // REG_MULTI_SZ
constexpr uint32_t kRegQword = 11;        // REG_QWORD

struct RegistryValue {
  uint32_t type = kRegNone;
  // The data exactly as the registry holds it: strings in UTF-16LE with
  // their terminating NUL, numbers little-endian. Its size is what
  // RegQueryValueEx reports and checks against the caller's buffer.
  std::vector<uint8_t> bytes;
  // The data read as UTF-16LE text up to its first NUL, whatever the type:
  // what a wide query into a zero-filled buffer yields.
  std::wstring text;
  // The number of a REG_DWORD value; 0 for every other type.
  uint32_t dword = 0;
};

// Whether the key exists (RegOpenKeyEx would open it). A hive alone exists.
bool RegistryKeyExists(const std::wstring& key_path);

// Reads one value of a key; an empty name means the key's default value.
// False when the key or the value is missing; RegistryKeyExists tells the
// two apart.
bool QueryRegistryValue(const std::wstring& key_path, const std::wstring& value_name,
                        RegistryValue* out);

// Whether a wide query with a buffer of `wide_chars` characters receives
// the value: Windows refuses data larger than the buffer, so a string of
// 259 characters (plus its NUL) fits 260 characters and one of 260 does not.
inline bool FitsWideBuffer(const RegistryValue& value, size_t wide_chars) {
  return value.bytes.size() <= wide_chars * sizeof(uint16_t);
}

}  // namespace platform
