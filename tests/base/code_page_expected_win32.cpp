#include "code_page_expected.h"

namespace base_testing {

size_t ReplacementsOfAnEncodedSurrogate() { return 2; }
size_t ReplacementsOfAValueBeyondUnicode() { return 3; }
// One '?' for each UTF-16 unit.
std::string MarksForACharacterBeyondTheBmp() { return "??"; }
// The code page's default character, KATAKANA MIDDLE DOT.
wchar_t LoneLeadByteIn932() { return L'\u30FB'; }

}  // namespace base_testing
