#include "base/string_util.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtilTest, TryParseBoolRecognisesOnlyItsWords) {
  struct Case {
    const char* text;
    bool recognised;
    bool value;
  } cases[] = {
      {"true", true, true},   {"TrUe", true, true},    {"1", true, true},     {"false", true, false},
      {"FALSE", true, false}, {"0", true, false},      {" true", false, false}, {"yes", false, false},
      {"01", false, false},   {"", false, false},
  };
  for (const auto& c : cases) {
    for (bool initial : {false, true}) {
      bool out = initial;
      EXPECT_EQ(base::TryParseBool(c.text, out), c.recognised) << c.text;
      EXPECT_EQ(out, c.recognised ? c.value : initial) << c.text;
    }
  }
}

TEST(StringUtilTest, ParseBoolAndStringToBoolFallBackToTheDefault) {
  EXPECT_TRUE(base::ParseBool("maybe", true));
  EXPECT_FALSE(base::ParseBool("0", true));
  EXPECT_FALSE(base::StringToBool("1", false));
  EXPECT_TRUE(base::StringToBool("0", true));
  EXPECT_TRUE(base::StringToBool("TRUE", false));
  EXPECT_FALSE(base::StringToBool("False", true));
  EXPECT_EQ(base::BoolToString(true), "true");
  EXPECT_EQ(base::BoolToString(false), "false");
}

TEST(StringUtilTest, HashFnv1aIsTakenOverUtf16Bytes) {
  EXPECT_EQ(base::HashFnv1a(L""), 2166136261u);
  EXPECT_EQ(base::HashFnv1a(L"abc"), 0xAE1E997Du);
  // U+1F600 hashes as its surrogate pair D83D DE00.
  EXPECT_EQ(base::HashFnv1a(L"\U0001F600"), base::HashFnv1a(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
  EXPECT_NE(base::HashFnv1a(L"\U0001F600"), base::HashFnv1a(std::wstring(1, 0xF600)));
}

TEST(StringUtilTest, ReplaceAllNeverRescansInsertedText) {
  std::string text = "aaa";
  base::ReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "aaaaaa");

  std::wstring wide = L"x\\y\\z";
  base::ReplaceAll(wide, L"\\", L"/");
  EXPECT_EQ(wide, L"x/y/z");

  std::string unchanged = "abc";
  base::ReplaceAll(unchanged, "", "zz");
  EXPECT_EQ(unchanged, "abc");
}

TEST(StringUtilTest, AsciiCaseFoldingLeavesOtherLettersAlone) {
  EXPECT_TRUE(base::AsciiIEquals(std::string("PATIENTS.DBF"), std::string("patients.dbf")));
  EXPECT_FALSE(base::AsciiIEquals(std::wstring(L"\u00C9"), std::wstring(L"\u00E9")));
  EXPECT_FALSE(base::AsciiIEquals(std::string("ab"), std::string("abc")));
}

}  // namespace
