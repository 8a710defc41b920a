#include "kestrel/escaped_message.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Every control character, at every place of a text longer than the
// eight-byte steps of the search, is escaped; nothing else is touched.
TEST(EscapedMessageTest, EveryControlCharacterAnywhereIsEscaped) {
  const std::string plain = "/srv/Archive/P.KXM/\xc3\xa9l\xc3\xa8ve~ !";
  EXPECT_EQ(kes::EscapeControlCharacters(plain), plain);
  for (int c = 0; c < 0x80; ++c) {
    const bool control = c < 0x20 || c == 0x7F;
    if (!control) continue;
    char hex[8];
    std::snprintf(hex, sizeof(hex), "\\x%02x", c);
    const std::string escaped = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : hex;
    for (size_t at = 0; at <= plain.size(); ++at) {
      std::string text = plain;
      text.insert(at, 1, static_cast<char>(c));
      std::string expected = plain;
      expected.insert(at, escaped);
      ASSERT_EQ(kes::EscapeControlCharacters(text), expected) << "byte " << c << " at " << at;
    }
  }
  EXPECT_EQ(kes::EscapeControlCharacters(std::string("\0\0", 2)), "\\x00\\x00");
  EXPECT_EQ(kes::EscapeControlCharacters("a\\nb"), "a\\nb");  // a backslash stays as it is
}

}  // namespace
