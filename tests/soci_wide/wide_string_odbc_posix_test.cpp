// The wide-string tests through soci's ODBC backend against PostgreSQL over
// psqlODBC, whose long text types take the backend's other paths.

#include <gtest/gtest.h>

#include <string>

#include "postgres_server.h"
#include "wide_string_odbc_test.h"

namespace {

using soci_wide_testing::OdbcTarget;
using soci_wide_testing::WideStringOdbcTest;

std::string PostgresConnectionString() {
  return soci_wide_testing::SharedPostgresServer().OdbcConnectionString();
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, WideStringOdbcTest,
    ::testing::Values(
        // text is described as a long type of 8,190 characters.
        OdbcTarget{"PostgreSQL", [] { return PostgresConnectionString(); }, "varchar(4000)", "text",
                   false, false},
        // With these options text is described as varchar of size 0, as SQL
        // Server's drivers describe nvarchar(max).
        OdbcTarget{"PostgreSQLSizeZero",
                   [] { return PostgresConnectionString() + "TextAsLongVarchar=0;MaxVarcharSize=0;"; },
                   "varchar(4000)", "text", false, false}),
    soci_wide_testing::TargetName);

}  // namespace
