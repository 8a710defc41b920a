#pragma once

// Tests of the data-access objects, which borrow their sessions from the
// process-wide SessionFactory. That factory keeps its pools for the life of
// the process, so the process has one instance of the SQL Server stand-in
// (made by the first test), with the pools "QORA" and "Migration" of one
// session each; every test starts from empty tables.

#include <string>

#include <gtest/gtest.h>
#include <soci/soci.h>

#include "support/temp_dir.h"

namespace database_testing {

class DaoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  // One statement on a session borrowed from the pool of `database`; the
  // session is back in the pool when the call returns.
  static void Execute(const std::string& database, const std::string& sql);
  // The integer the query returns.
  static int QueryInt(const std::string& database, const std::string& sql);

  // Folders of the test's own, for repositories.
  testing_support::TempDir folders_;
};

}  // namespace database_testing
