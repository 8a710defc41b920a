// Text, time and type conversions at the driver's two edges.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "platform/sqlserver/column_conversion.h"
#include "platform/sqlserver/datetime_text.h"
#include "platform/sqlserver/parameter_conversion.h"
#include "platform/sqlserver/sql_types.h"
#include "platform/sqlserver/utf16.h"

namespace platform {
namespace sqlserver {
namespace {

TEST(Utf16Test, IllFormedTextBecomesReplacementCharacters) {
  EXPECT_EQ("Zo\xc3\xab \xf0\x9f\x98\x80", Utf16ToUtf8(u"Zo\u00eb \U0001F600"));
  EXPECT_EQ(u"Zo\u00eb \U0001F600", Utf8ToUtf16("Zo\xc3\xab \xf0\x9f\x98\x80"));
  // Lone surrogates, at the end and in the middle, and a reversed pair.
  EXPECT_EQ("a\xef\xbf\xbd", Utf16ToUtf8(std::u16string{u'a', 0xD83D}));
  EXPECT_EQ(
      "\xef\xbf\xbd"
      "b",
      Utf16ToUtf8(std::u16string{0xDE00, u'b'}));
  EXPECT_EQ("\xef\xbf\xbd\xef\xbf\xbd", Utf16ToUtf8(std::u16string{0xDE00, 0xD83D}));
  // A cut sequence, an overlong form and an encoded surrogate.
  EXPECT_EQ(u"\uFFFDx", Utf8ToUtf16("\xc3x"));
  EXPECT_EQ(u"\uFFFD\uFFFD", Utf8ToUtf16("\xc0\xaf"));
  // Each byte of an encoded surrogate is a maximal ill-formed part of its own.
  EXPECT_EQ(u"\uFFFD\uFFFD\uFFFD", Utf8ToUtf16("\xed\xa0\x80"));
}

TEST(DatetimeTextTest, ReadsWhatItWritesAndRefusesImpossibleDates) {
  SQL_TIMESTAMP_STRUCT ts = {2024, 2, 29, 13, 5, 9, 123456789};
  EXPECT_EQ("2024-02-29 13:05:09.123", FormatTimestamp(ts));
  SQL_TIMESTAMP_STRUCT read = {};
  ASSERT_TRUE(ParseTimestamp("2024-02-29 13:05:09.123", &read));
  EXPECT_EQ(123000000u, read.fraction);
  ASSERT_TRUE(ParseTimestamp("1980-01-31", &read));
  EXPECT_EQ(0, read.hour);
  ASSERT_TRUE(ParseTimestamp("1980-01-31T08:30", &read));
  EXPECT_EQ(30, read.minute);
  for (const char* bad : {"2023-02-29 00:00:00", "2024-13-01", "2024-01-01 24:00:00", "2024-1-1", "",
                          "2024-01-01 10:00:00.", "2024-01-01 10:00:00Z", "yesterday"}) {
    EXPECT_FALSE(ParseTimestamp(bad, &read)) << bad;
  }
}

TEST(SqlTypesTest, DescribesSqlServerTypes) {
  struct Case {
    const char* declared;
    const char* name;
    int storage_class;
    SQLSMALLINT type;
    SQLULEN size;
  };
  const Case cases[] = {
      {"nvarchar(64)", "x", 0, SQL_WVARCHAR, 64},
      {"NVARCHAR ( MAX )", "x", 0, SQL_WVARCHAR, 0},
      {"nvarchar", "x", 0, SQL_WVARCHAR, 1},
      {"nchar(10)", "x", 0, SQL_WCHAR, 10},
      {"ntext", "x", 0, SQL_WLONGVARCHAR, 1073741823},
      {"INTEGER", "id", 0, SQL_INTEGER, 10},
      {"datetime2", "x", 0, SQL_TYPE_TIMESTAMP, 27},
      {nullptr, "COUNT(*)", 0, SQL_INTEGER, 10},
      {nullptr, "count_big(*)", 0, SQL_BIGINT, 19},
      {nullptr, "SUM(status)", SQLITE_INTEGER, SQL_INTEGER, 10},
      {nullptr, "'text'", SQLITE_TEXT, SQL_WVARCHAR, 0},
      {nullptr, "1.5", SQLITE_FLOAT, SQL_FLOAT, 53},
  };
  for (const Case& c : cases) {
    const ColumnType type = DescribeColumn(c.declared, c.name, c.storage_class);
    EXPECT_EQ(c.type, type.sql_type) << c.name << " " << (c.declared ? c.declared : "");
    EXPECT_EQ(c.size, type.size) << c.name << " " << (c.declared ? c.declared : "");
  }
}

TEST(ColumnConversionTest, NumbersOutOfRangeOrUnreadableAreRefused) {
  CValue out;
  DiagRecord error;
  EXPECT_FALSE(ConvertColumnValue(Value::Integer(int64_t{1} << 31), SQL_C_SLONG, &out, &error));
  EXPECT_EQ("22003", error.sqlstate);
  EXPECT_FALSE(ConvertColumnValue(Value::Text("12a"), SQL_C_SLONG, &out, &error));
  EXPECT_EQ("22018", error.sqlstate);
  EXPECT_FALSE(ConvertColumnValue(Value::Integer(3), SQL_C_TYPE_TIMESTAMP, &out, &error));
  EXPECT_EQ("07006", error.sqlstate);
  ASSERT_TRUE(ConvertColumnValue(Value::Text(" 42 "), SQL_C_SLONG, &out, &error));
  SQLINTEGER value = 0;
  std::memcpy(&value, out.bytes.data(), sizeof(value));
  EXPECT_EQ(42, value);
}

TEST(ColumnConversionTest, CopiesCharacterDataInPieces) {
  CValue text;
  DiagRecord error;
  ASSERT_TRUE(ConvertColumnValue(Value::Text("h\xc3\xa9llo"), SQL_C_CHAR, &text, &error));
  char buffer[4];
  SQLLEN length = 0;
  CopyResult copy = CopyToBuffer(text, 0, buffer, sizeof(buffer), &length);
  EXPECT_TRUE(copy.truncated);
  EXPECT_EQ(6, length);
  EXPECT_EQ(3u, copy.consumed);
  EXPECT_EQ(std::string("h\xc3\xa9"), buffer);
  copy = CopyToBuffer(text, copy.consumed, buffer, sizeof(buffer), &length);
  EXPECT_FALSE(copy.truncated);
  EXPECT_EQ(3, length);
  EXPECT_STREQ("llo", buffer);
}

TEST(ParameterConversionTest, ReadsLengthsAndTerminatorsAsOdbcSays) {
  SQLWCHAR wide[] = {u'a', 0xD83D, 0xDE00, 0, u'z'};
  ParameterBinding binding;
  binding.c_type = SQL_C_WCHAR;
  binding.data = wide;
  binding.buffer_length = sizeof(wide);
  SQLLEN length = SQL_NTS;
  binding.indicator = &length;
  Value value;
  DiagRecord error;
  ASSERT_TRUE(ReadParameter(binding, 0, 0, &value, &error));
  EXPECT_EQ("a\xf0\x9f\x98\x80", value.bytes);
  length = 2 * sizeof(SQLWCHAR);  // a length that cuts the pair
  ASSERT_TRUE(ReadParameter(binding, 0, 0, &value, &error));
  EXPECT_EQ("a\xef\xbf\xbd", value.bytes);
  length = SQL_NULL_DATA;
  ASSERT_TRUE(ReadParameter(binding, 0, 0, &value, &error));
  EXPECT_EQ(Value::Type::kNull, value.type);
  length = SQL_DATA_AT_EXEC;
  EXPECT_FALSE(ReadParameter(binding, 0, 0, &value, &error));
  EXPECT_EQ("HYC00", error.sqlstate);
}

}  // namespace
}  // namespace sqlserver
}  // namespace platform
