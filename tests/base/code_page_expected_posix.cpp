#include "code_page_expected.h"

namespace base_testing {

// The stand-in replaces each maximal invalid subpart, as Unicode advises.
size_t ReplacementsOfAnEncodedSurrogate() { return 3; }
size_t ReplacementsOfAValueBeyondUnicode() { return 4; }
// One '?' for each character.
std::string MarksForACharacterBeyondTheBmp() { return "?"; }
wchar_t LoneLeadByteIn932() { return L'\uFFFD'; }

}  // namespace base_testing
