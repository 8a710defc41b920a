// The checks of command-line values, base64 decoding and blank trimming.

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tabulix/ansi_text.h"
#include "tabulix/argument_checks.h"
#include "tabulix/base64_args.h"

namespace {

// Trailing blanks pass, but a ninth character, a blank inside, a dot or a slash fails. CON, NUL,
// COMn and LPTn fail in any letter case, while COM0 and CON1 pass. A non-ASCII byte fails.
TEST(ArgumentChecks, PatientNumbers) {
  const struct {
    const char* number;
    bool usable;
  } kCases[] = {
      {"M0000001", true}, {"m1", true},        {"AB12CD34", true}, {"M0000001  ", true},
      {"", false},        {"   ", false},      {"M00000012", false}, {"../x", false},
      {"M 1", false},     {"a.b", false},      {"CON", false},     {"nul", false},
      {"Com1", false},    {"LPT9", false},     {"COM0", true},     {"CON1", true},
      {"\xe9t\xe9", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(tabulix::IsUsablePatientNumber(c.number), c.usable) << c.number;
  }
}

// Empty or all-blank text counts as no date and passes. Eight digits must form a real date from
// 14000101 on: 19000229 fails because 1900 is no leap year, while 20000229 passes. A leading blank
// fails.
TEST(ArgumentChecks, Dates) {
  const struct {
    const char* date;
    bool valid;
  } kCases[] = {
      {"", true},          {"   ", true},       {"19311224", true},  {"20000229", true},
      {"14000101", true},  {"99991231", true},  {"19000229", false}, {"20010229", false},
      {"13991231", false}, {"19311324", false}, {"19311200", false}, {"1931122", false},
      {"193112245", false}, {"24/12/31", false}, {"1931-1-1", false}, {" 19311224", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(tabulix::IsValidDateArgument(c.date), c.valid) << c.date;
}

// Padding is optional: "TWE" is 18 bits, so two bytes ("Ma"), and a lone "T" gives nothing.
// Decoding stops at the first character outside the alphabet, so "TWFu!TWFu" gives "Man" and "-a"
// gives "". "TQBh" decodes to 'M', a zero byte and 'a', and is expected to end at the zero byte.
TEST(Base64, DecodesGroupsRemaindersAndStops) {
  const struct {
    const char* encoded;
    const char* decoded;
  } kCases[] = {
      {"TWFu", "Man"}, {"TWE", "Ma"},      {"TQ", "M"},       {"T", ""},
      {"TQ==", "M"},   {"TWE=", "Ma"},     {"", ""},          {"-a", ""},
      {"TWFu!TWFu", "Man"}, {"TQBh", "M"}, {"SGVsbG8gV29ybGQ", "Hello World"},
  };
  for (const auto& c : kCases) EXPECT_EQ(tabulix::Base64DecodeArgs(c.encoded), c.decoded) << c.encoded;
  // "/w" carries the bits 111111 11, so one byte 0xFF, which also checks that '/' is in the
  // alphabet.
  EXPECT_EQ(tabulix::Base64DecodeArgs("/w"), "\xff");
}

TEST(AnsiText, TrimRightNeverSplitsADoubleByteCharacter) {
  // Makes TrimRight read text as code page 932, where 0x82 starts a two-byte character.
  testing_support::ScopedEnv acp("WINHOST_ACP", "932");
  // 0x81 0x40 is the ideographic space of code page 932; its second byte
  // is no blank of its own, and the character is kept.
  EXPECT_EQ(tabulix::TrimRight("ab  \r\n\t"), "ab");
  // 0x82 is a lead byte here, so the 0x20 after it is its trail byte and is not trimmed.
  EXPECT_EQ(tabulix::TrimRight("\x82\x20"), "\x82\x20");
  EXPECT_EQ(tabulix::TrimRight("a\x82\x20 "), "a\x82\x20");
  EXPECT_EQ(tabulix::TrimRight("   "), "");
  // Under 1252 every byte is a character of its own, so the space after 0x82 is a blank and goes.
  testing_support::ScopedEnv western("WINHOST_ACP", "1252");
  EXPECT_EQ(tabulix::TrimRight("a\x82 "), "a\x82");
}

}  // namespace
