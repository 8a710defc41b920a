#include "platform/c4/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(C4CodePage, FitToWidthNeverSplitsADoubleByteCharacter) {
  struct Case {
    int code_page;
    std::string text;
    size_t width;
    size_t fits;
  };
  const Case cases[] = {
      {1252, "M\xFC" "ller", 3, 3},          // single bytes cut anywhere
      {1252, "abc", 5, 3},
      {932, "A\x82\xA0" "B", 2, 1},          // Shift-JIS lead 0x82: the pair stays whole
      {932, "A\x82\xA0" "B", 3, 3},
      {932, "\xE0\x40\xE0\x40", 3, 2},       // second lead range 0xE0..0xFC
      {932, "\xA0\xA0\xA0", 2, 2},           // half-width katakana are single bytes
      {936, "\xB0\xA1\xB0\xA1", 3, 2},
      {949, "x\xB0\xA1", 2, 1},
      {950, "\xA4\x40\xA4\x40", 1, 0},
      {1252, "\xA4\x40\xA4\x40", 1, 1},
      {932, "\x81", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code_page) + " width " + std::to_string(c.width));
    EXPECT_EQ(c4::FitToWidth(c.text.data(), c.text.size(), c.width, c.code_page), c.fits);
  }
}

TEST(C4CodePage, UpperCaseLeavesSecondBytesAlone) {
  // 0x83 0x61 is one Shift-JIS character whose second byte reads "a".
  std::string text = "ab\x83" "a\xE9";
  c4::UpperAscii(&text[0], text.size(), 932);
  EXPECT_EQ(text, "AB\x83" "a\xE9");
  std::string latin = "ab\x83" "a";
  c4::UpperAscii(&latin[0], latin.size(), 1252);
  EXPECT_EQ(latin, "AB\x83" "A");
}

TEST(C4CodePage, MarksMapBothWays) {
  for (int cp : {437, 850, 1252, 932, 936, 949, 950, 1250, 1251}) {
    EXPECT_EQ(c4::CodePageFromMark(c4::MarkFromCodePage(cp)), cp) << cp;
  }
  EXPECT_EQ(c4::MarkFromCodePage(1252), 0x03);
  EXPECT_EQ(c4::MarkFromCodePage(932), 0x7B);
  EXPECT_EQ(c4::CodePageFromMark(0x13), 932);  // the dBASE mark for Japanese
  EXPECT_EQ(c4::CodePageFromMark(0), 0);
}

}  // namespace
