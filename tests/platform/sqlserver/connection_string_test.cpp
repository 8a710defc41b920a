#include "platform/sqlserver/connection_string.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace platform {
namespace sqlserver {
namespace {

using Pairs = std::map<std::string, std::string>;

TEST(ConnectionStringTest, ReadsKeysIgnoringCaseAndValuesAsWritten) {
  struct Case {
    const char* text;
    Pairs pairs;
  };
  const Case cases[] = {
      {"Driver={ODBC Driver 13 for SQL Server};Server=localhost\\VAVIVIRAZO;Trusted_Connection=Yes;",
       {{"driver", "ODBC Driver 13 for SQL Server"},
        {"server", "localhost\\VAVIVIRAZO"},
        {"trusted_connection", "Yes"}}},
      // The system copies the password as it is, with no quoting.
      {"Server=s;Uid=sa;Pwd=qz@Marlow", {{"server", "s"}, {"uid", "sa"}, {"pwd", "qz@Marlow"}}},
      {" UID = sa ; PWD={a;b=}}c} ;", {{"uid", "sa"}, {"pwd", "a;b=}c"}}},
      {"Pwd=;Uid=x;;junk;", {{"pwd", ""}, {"uid", "x"}}},
      {"Server=first;SERVER=second", {{"server", "first"}}},  // the first occurrence wins
  };
  for (const Case& c : cases) {
    Pairs pairs;
    ASSERT_TRUE(ParseConnectionString(c.text, &pairs)) << c.text;
    EXPECT_EQ(c.pairs, pairs) << c.text;
  }
  Pairs pairs;
  EXPECT_FALSE(ParseConnectionString("Pwd={never closed;Server=s", &pairs));
}

TEST(ConnectionStringTest, YesAndTrueAreYes) {
  for (const char* yes : {"Yes", "yes", " TRUE "}) EXPECT_TRUE(IsYes(yes)) << yes;
  for (const char* no : {"No", "", "1", "sspi"}) EXPECT_FALSE(IsYes(no)) << no;
}

}  // namespace
}  // namespace sqlserver
}  // namespace platform
