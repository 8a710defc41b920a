// The registry export: parsed, then asked for the keys and values the tools
// read from it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry_file.h"
#include "platform/registry_tree.h"

namespace {

// Registry paths queried against each parsed tree, written in both the full-machine-path and
// classes-root forms.
const wchar_t* const kKeys[] = {
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro",
    L"HKEY_CLASSES_ROOT\\Pellam\\Lumaro",
    L"HKEY_CURRENT_USER\\Network\\Z",
    L"HKEY_LOCAL_MACHINE\\SOFTWARE",
};
// The empty name is one more lookup case alongside the named values.
const wchar_t* const kNames[] = {L"InstallDir", L"DbBackupTool", L"RemotePath", L"Brackwell", L""};

volatile size_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::RegistryTree tree;
  platform::ParseRegistryFile(std::string(reinterpret_cast<const char*>(data), size), &tree);
  sink = sink + tree.listed_key_count();
  for (const wchar_t* key : kKeys) {
    // Each key is canonicalised once, then reused for its HasKey check and every value lookup.
    const std::wstring canonical = platform::CanonicalRegistryKey(key);
    sink = sink + tree.HasKey(canonical);
    for (const wchar_t* name : kNames) {
      // Names are folded before lookup, as the tools fold them.
      const platform::RegistryValue* value =
          tree.FindValue(canonical, platform::FoldRegistryName(name));
      // Reading all three members of a found value exercises whichever of them the parser filled
      // in.
      if (value != nullptr) sink = sink + value->bytes.size() + value->text.size() + value->dword;
    }
  }
  return 0;
}
