// soci's SQLite backend carries no wide values: every wide element must be
// refused with soci's own error instead of being narrowed or dropped.

#include <gtest/gtest.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The numbers are visible to every backend built against them and in one of
// soci's messages, so the new entries must sit where they are documented.
static_assert(soci::dt_string == 0 && soci::dt_wstring == 1 && soci::dt_date == 2 &&
                  soci::dt_xml == 8,
              "data_type numbering");
static_assert(soci::details::x_stdstring == 1 && soci::details::x_stdwstring == 2 &&
                  soci::details::x_short == 3 && soci::details::x_longstring == 13,
              "exchange_type numbering");

struct RejectionCase {
  const char* label;
  std::function<void(soci::session&)> run;
  const char* message;
};

class WideStringSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sql_.open(soci::sqlite3, "db=" + dir_.Utf8("wide.sqlite"));
    sql_ << "create table t (id integer, v text)";
    sql_ << "insert into t (id, v) values (1, 'Zoë')";
  }

  testing_support::TempDir dir_;
  soci::session sql_;
};

TEST_F(WideStringSqliteTest, RejectsEveryWideElementWithSocisOwnError) {
  const std::vector<RejectionCase> cases = {
      {"use",
       [](soci::session& sql) {
         const std::wstring v = L"Zoë";
         sql << "insert into t (id, v) values (2, :v)", soci::use(v, "v");
       },
       "Use element used with non-supported type."},
      {"into",
       [](soci::session& sql) {
         std::wstring v;
         sql << "select v from t where id = 1", soci::into(v);
       },
       "Into element used with non-supported type."},
      {"vector use",
       [](soci::session& sql) {
         std::vector<std::wstring> v = {L"a", L"b"};
         sql << "insert into t (v) values (:v)", soci::use(v, "v");
       },
       "Use vector element used with non-supported type."},
      {"vector into",
       [](soci::session& sql) {
         std::vector<std::wstring> v(4);
         sql << "select v from t", soci::into(v);
       },
       "Into vector element used with non-supported type."},
      {"column type",
       [](soci::session& sql) { sql.get_backend()->create_column_type(soci::dt_wstring, 50, 0); },
       "this data_type is not supported in create_column"},
  };
  for (const RejectionCase& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.run(sql_);
      ADD_FAILURE() << "no error";
    } catch (const soci::soci_error& e) {
      EXPECT_EQ(c.message, e.get_error_message());
    }
  }
  // Nothing reached the table.
  int count = 0;
  sql_ << "select count(*) from t", soci::into(count);
  EXPECT_EQ(1, count);
}

// A refused wide parameter still shows up readable, as UTF-8, in the error's
// context, which is what ends up in the logs.
TEST_F(WideStringSqliteTest, ErrorContextShowsWideParametersAsUtf8) {
  const std::wstring name = L"Zoë \U0001F600 山田";
  const std::wstring empty;
  try {
    sql_ << "insert into t (v, id) values (:name, :empty)", soci::use(name, "name"),
        soci::use(empty, "empty");
    FAIL() << "no error";
  } catch (const soci::soci_error& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find(
                  ":name=\"Zo\xC3\xAB \xF0\x9F\x98\x80 \xE5\xB1\xB1\xE7\x94\xB0\", "
                  ":empty=\"\""))
        << e.what();
  }
}

}  // namespace
