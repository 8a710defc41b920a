/*
 * Checks base's conversions between wide strings, UTF-8, the ANSI code page and numbered code
 * pages, using only their public calls. Where the platform's own converters give different
 * results, the expected values come from base_testing, so one set of tests serves both Linux and
 * Windows. The ANSI tests set WINHOST_ACP through ScopedEnv for one block at a time, so they rely
 * on each conversion honouring a setting changed between blocks.
 */
#include "base/code_page.h"

#include <gtest/gtest.h>

#include "code_page_expected.h"
#include "support/temp_dir.h"

namespace {

using base::MultiByteToWide;
using base::WideToMultiByte;
using testing_support::ScopedEnv;

TEST(CodePageTest, EmptyTextConvertsToEmptyInEveryDirection) {
  EXPECT_EQ(base::AnsiToWide(""), L"");
  EXPECT_EQ(base::Utf8ToWide(""), L"");
  EXPECT_EQ(base::WideToAnsi(L""), "");
  EXPECT_EQ(base::WideToUtf8(L""), "");
  EXPECT_EQ(base::AnsiToUtf8(""), "");
  EXPECT_EQ(base::Utf8ToAnsi(""), "");
}

TEST(CodePageTest, EmbeddedNulIsKept) {
  // The lengths are given explicitly, because a plain literal stops at the NUL and the checks
  // would then pass without a NUL in the text.
  const std::wstring wide(L"a\0b", 3);
  const std::string narrow("a\0b", 3);
  EXPECT_EQ(base::WideToUtf8(wide), narrow);
  EXPECT_EQ(base::WideToAnsi(wide), narrow);
  EXPECT_EQ(base::Utf8ToWide(narrow), wide);
  EXPECT_EQ(base::AnsiToWide(narrow), wide);
}

TEST(CodePageTest, Utf8RoundTrips) {
  // The samples cover one-, two-, three- and four-byte UTF-8 forms and end at U+10FFFF, the
  // highest code point; where wchar_t is 16 bits wide, the last two are stored as surrogate pairs.
  const std::wstring samples[] = {L"plain", L"Zo\u00eb", L"\u4e2d\u6587", L"\U0001F600 emoji", L"\U0010FFFF"};
  for (const auto& text : samples) EXPECT_EQ(base::Utf8ToWide(base::WideToUtf8(text)), text);
  // U+1F600 must come out as one four-byte sequence, not as two three-byte encodings of its
  // surrogates.
  EXPECT_EQ(base::WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(CodePageTest, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"a\xFF" "b", L"a\uFFFDb"},
      {"\xC3", L"\uFFFD"},                      // truncated sequence
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", std::wstring(base_testing::ReplacementsOfAnEncodedSurrogate(), L'\uFFFD')},
      {"\xE2\x82", L"\uFFFD"},                  // maximal invalid prefix is one character
      {"\xF4\x90\x80\x80",  // beyond U+10FFFF
       std::wstring(base_testing::ReplacementsOfAValueBeyondUnicode(), L'\uFFFD')},
  };
  // The raw bytes are streamed on failure to identify the case. For example, C0 AF gives two
  // replacements, so an overlong lead byte counts as an invalid unit on its own.
  for (const auto& c : cases) EXPECT_EQ(base::Utf8ToWide(c.bytes), c.expected) << c.bytes;
}

TEST(CodePageTest, LoneSurrogatesEncodeAsReplacementCharacter) {
  // A lone high surrogate becomes EF BF BD, the UTF-8 form of U+FFFD. The next check shows that an
  // 'x' after a lone low surrogate still comes through.
  EXPECT_EQ(base::WideToUtf8(std::wstring(1, 0xD800)), "\xEF\xBF\xBD");
  EXPECT_EQ(base::WideToUtf8(std::wstring(1, 0xDC00) + L"x"), "\xEF\xBF\xBDx");
  // A pair stored as two elements is one character.
  EXPECT_EQ(base::WideToUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xF0\x9F\x98\x80");
}

TEST(CodePageTest, EveryByteOf1252RoundTrips) {
  // All 256 byte values must decode to exactly one unit and encode back to the same byte,
  // including the five that 1252 leaves undefined.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::wstring wide = MultiByteToWide(byte, 1252);
    ASSERT_EQ(wide.size(), 1u) << b;
    EXPECT_EQ(WideToMultiByte(wide, 1252), byte) << b;
  }
}

TEST(CodePageTest, Cp1252MapsLikeWindows) {
  EXPECT_EQ(MultiByteToWide("\x80", 1252), L"\u20AC");
  // The undefined bytes pass through as the C1 controls with the same values.
  EXPECT_EQ(MultiByteToWide("\x81\x8D\x8F\x90\x9D", 1252), L"\u0081\u008D\u008F\u0090\u009D");
  EXPECT_EQ(MultiByteToWide("\xE9", 1252), L"\u00E9");
  EXPECT_EQ(WideToMultiByte(L"\u20AC", 1252), "\x80");
  // No best fit: characters outside the code page become '?'.
  EXPECT_EQ(WideToMultiByte(L"\u0100\u4e2d\U0001F600", 1252),
            "??" + base_testing::MarksForACharacterBeyondTheBmp());
}

TEST(CodePageTest, AnsiCodePageComesFromTheMachineSetting) {
  {
    // An empty WINHOST_ACP is treated like no setting at all.
    ScopedEnv acp("WINHOST_ACP", "");
    EXPECT_EQ(base::AnsiToUtf8("\xE9"), "\xC3\xA9");  // default 1252
  }
  {
    ScopedEnv acp("WINHOST_ACP", "932");
    // Under 932, each kanji takes two bytes, and the reverse direction gives back the same two
    // bytes for the first one.
    EXPECT_EQ(base::AnsiToWide("\x93\xFA\x96\x7B"), L"\u65E5\u672C");
    EXPECT_EQ(base::Utf8ToAnsi("\xE6\x97\xA5"), "\x93\xFA");
  }
}

// Code pages other than UTF-8 and 1252 (on Linux through iconv).
TEST(CodePageTest, OtherCodePagesGoThroughIconv) {
  // 1250 is neither UTF-8 nor 1252, so these conversions take the general path.
  EXPECT_EQ(MultiByteToWide("\xC8", 1250), L"\u010C");
  EXPECT_EQ(WideToMultiByte(L"\u010C", 1250), "\xC8");
  EXPECT_EQ(MultiByteToWide("\x81", 1250), L"\u0081");  // undefined byte, as Windows
  // U+65E5 has a two-byte form in 936 and 'x' passes through unchanged. The emoji is absent from
  // 936, so it becomes the platform's marks.
  EXPECT_EQ(WideToMultiByte(L"\u65E5x\U0001F600", 936),
            "\xC8\xD5x" + base_testing::MarksForACharacterBeyondTheBmp());
  // A lead byte without its trail byte.
  EXPECT_EQ(MultiByteToWide("a\x93", 932), std::wstring(L"a") + base_testing::LoneLeadByteIn932());
}

// GB18030 covers every character, four bytes beyond the BMP.
TEST(CodePageTest, Gb18030CoversEveryCharacter) {
  // An empty result for a plain 'a' means the code page is unsupported; an unknown code page gives
  // the same empty result below.
  if (MultiByteToWide("a", 54936).empty()) GTEST_SKIP() << "the system has no table of code page 54936 (Wine lacks it)";
  EXPECT_EQ(WideToMultiByte(L"\U0001F600", 54936), "\x94\x39\xFC\x36");
  EXPECT_EQ(MultiByteToWide("\x94\x39\xFC\x36", 54936), L"\U0001F600");
}

TEST(CodePageTest, UnknownCodePageConvertsToNothing) {
  // An unknown code page gives an empty string, not the input unchanged.
  EXPECT_EQ(MultiByteToWide("abc", 12345), L"");
  EXPECT_EQ(WideToMultiByte(L"abc", 12345), "");
}

}  // namespace
