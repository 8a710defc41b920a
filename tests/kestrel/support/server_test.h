#pragma once

// Tests of the server writers against the SQL Server stand-in: each test gets
// a fresh instance under its own temporary machine folder. The writers reach
// the server through the connection pools that the session factory keeps for
// the whole process, so each test also moves those pools' sessions onto its
// own instance.

#include <memory>
#include <string>

#include <soci/soci.h>

#include "database/sql_server_test_base.h"

namespace testing_support {

class ServerTest : public database_testing::SqlServerTest {
 protected:
  void SetUp() override;

  // The server name the writers are given, UTF-8.
  static std::string ServerName();
  // A session of the test's own on a database of the instance.
  std::unique_ptr<soci::session> Connect(const std::string& database);
  // The result of a query that gives one integer.
  int QueryInt(const std::string& database, const std::string& sql);
  // The database's SQLite file, for the changes that no statement of the
  // server can make.
  std::string DatabaseFile(const std::string& database);
};

// Runs SQL directly on a SQLite file with the collation "BROKEN" defined, so
// that a column can be declared with a collation the server's own
// connections do not know: every statement that compares that column then
// fails, and every other one still runs. Throws std::runtime_error.
void RunWithBrokenCollation(const std::string& db_file, const std::string& sql);

// Gives `column` of `table` (in an empty database) that unknown collation,
// keeping the rest of the table's declaration and its dependents.
void BreakColumnCollation(const std::string& db_file, const std::string& table,
                          const std::string& column);

}  // namespace testing_support
