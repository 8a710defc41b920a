#pragma once

// Random identifiers: UUID texts (36 lowercase characters, version 4) and
// the 20-digit short identifiers derived from them.

#include <string>

namespace base {

// A fresh random UUID, e.g. "1b4e28ba-2fa1-41d2-883f-0016d3cca427".
std::string GenerateUuid();
std::wstring GenerateUuidW();

// The first 20 hexadecimal digits of a fresh UUID text, dashes removed.
std::string GenerateShortId();
std::wstring GenerateShortIdW();

}  // namespace base
