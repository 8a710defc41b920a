#pragma once

// Reading the registry export format (the text regedit writes: a header
// line, [key] sections and "name"=data lines) into keys and values. Pure
// text in, keys out: the file itself is found by the platform's reader.

#include <string>

#include "platform/registry_tree.h"

namespace platform {

// The full hive name and the subkeys joined by single backslashes, ASCII
// lower-cased, with HKEY_CLASSES_ROOT turned into the machine's classes key;
// empty when the path does not start with a known hive.
std::wstring CanonicalRegistryKey(const std::wstring& key_path);

std::wstring FoldRegistryName(const std::wstring& name);

// Parses an export held in UTF-16LE with a byte-order mark or in UTF-8 with
// or without one, in time and memory linear in its size. A key section also
// makes its parent keys exist. Returns false, with an empty tree, when the
// first line is not the format's header. Lines that cannot be read are
// passed over, as regedit's import does.
bool ParseRegistryFile(const std::string& bytes, RegistryTree* tree);

}  // namespace platform
