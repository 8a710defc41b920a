// Numbers read from text: values past a long's range stop at its bounds
// instead of wrapping (the text comes from files that may be damaged).

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "c4_test_util.h"
#include "platform/c4/c4dll.h"
#include "support/temp_dir.h"

namespace {

TEST(C4Conversions, TextToLongSaturatesInsteadOfOverflowing) {
  struct Case {
    std::string text;
    long value;
  };
  const Case cases[] = {
      {"  1234", 1234},
      {"-42", -42},
      {"+7x", 7},
      {"", 0},
      {"9223372036854775807", LONG_MAX},
      {"-9223372036854775808", LONG_MIN},
      {"9223372036854775808", LONG_MAX},
      {"-9223372036854775809", LONG_MIN},
      {"99999999999999999999", LONG_MAX},
      {"-99999999999999999999999999999999", LONG_MIN},
      {"00000000000000000000000000000012", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c4atol(c.text.data(), static_cast<int>(c.text.size())), c.value);
  }
}

TEST(C4Conversions, LongOfAWideNumericFieldSaturates) {
  testing_support::TempDir dir;
  c4_test::ScopedCode code;
  const FIELD4INFO fields[] = {{"BIG", 'N', 20, 0, 0}, {nullptr, 0, 0, 0, 0}};
  DATA4* data = d4create(code.get(), dir.Utf8("BIG.DBF").c_str(), fields, nullptr);
  ASSERT_NE(data, nullptr) << error4text(code.get());
  for (const char* text : {"99999999999999999999", "-9999999999999999999"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(c4_test::AppendRow(data, {{"BIG", text}}), 0) << error4text(code.get());
    EXPECT_EQ(f4long(c4_test::FieldNamed(data, "BIG")), text[0] == '-' ? LONG_MIN : LONG_MAX);
  }
  EXPECT_EQ(d4close(data), 0);
}

}  // namespace
