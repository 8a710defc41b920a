#include "database/server_failure.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <soci/soci.h>

#include "database/session_factory.h"
#include "database/sql_server_test_base.h"

namespace {

struct FailureCase {
  const char* sqlstate;
  long native_error;
  bool servers;
};

TEST(ServerFailureTest, OnlyTheServersAndTheMachinesFailuresCount) {
  const FailureCase cases[] = {
      {"08S01", 0, true},       // communication link failure
      {"08001", 0, true},       // no connection made
      {"HYT00", 0, true},       // time-out
      {"HYT01", 0, true},       // connection time-out
      {"40001", 1205, true},    // deadlock victim
      {"HY000", 1222, true},    // lock time-out
      {"42000", 1101, true},    // no new page for the database
      {"42000", 1105, true},    // filegroup full
      {"42000", 9002, true},    // transaction log full
      {"23000", 2627, false},   // duplicate key
      {"23000", 515, false},    // NULL into a column that takes none
      {"22001", 8152, false},   // text too long
      {"42S02", 208, false},    // no such table
      {"HY000", 50000, false},  // anything else
      {"", 0, false},
      {"0", 0, false},
  };
  for (const FailureCase& c : cases) {
    EXPECT_EQ(database::IsServerFailure(c.sqlstate, c.native_error), c.servers)
        << c.sqlstate << " " << c.native_error;
  }
  EXPECT_FALSE(database::IsServerFailure(std::runtime_error("1105")));
}

class ServerFailureStatementTest : public database_testing::SqlServerTest {};

// What soci throws for a real statement on the stand-in carries the
// server's error.
TEST_F(ServerFailureStatementTest, TellsAFullDatabaseFromBadData) {
  CreateTrustedInstance();
  soci::session session(database::MakeOdbcConnectionParameters(
      database::BuildConnectionString(database_testing::kServerName, true)));
  session << "USE QORA;";
  const auto insert = [](const std::string& uid) {
    return "INSERT INTO image_repo (uid, path, active, create_time, update_time) VALUES ('" + uid +
           "', '" + std::string(200, 'p') + "', 0, '', '')";
  };
  try {
    session << insert(std::string(65, 'x'));
    ADD_FAILURE() << "the text that is too long was taken";
  } catch (const std::exception& e) {
    EXPECT_FALSE(database::IsServerFailure(e)) << e.what();
  }
  int pages = 0;
  session << "PRAGMA page_count", soci::into(pages);
  session << "PRAGMA max_page_count = " + std::to_string(pages);
  try {
    for (int i = 0; i < 1000; ++i) session << insert("u" + std::to_string(i));
    ADD_FAILURE() << "the database never filled up";
  } catch (const std::exception& e) {
    EXPECT_TRUE(database::IsServerFailure(e)) << e.what();
  }
}

}  // namespace
