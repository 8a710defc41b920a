#pragma once

// The wide-string tests through soci's ODBC backend, run against every
// driver that a build of the tests instantiates them with.

#include <gtest/gtest.h>
#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace soci_wide_testing {

// A database reached through an ODBC driver, with two column types: one the
// driver describes with a size that bounds its values, one whose described
// size bounds nothing (a long type, or no size at all as for nvarchar(max)).
// The two take different paths through the backend's buffers.
struct OdbcTarget {
  std::string name;
  // Brings the database up if need be; returns the connection string.
  std::function<std::string()> connect;
  std::string sized_type;  // holds 4,000 characters
  std::string unbounded_type;
  // Whether the driver describes these columns as Unicode (SQL_W*) to soci,
  // which connects as an ANSI application. psqlODBC does so only for Unicode
  // applications, so over it wide values travel through typed elements but
  // dynamic rows see narrow columns.
  bool describes_wide;
  // Whether a text value can hold U+0000 (PostgreSQL's text cannot).
  bool holds_nul;
};

inline void PrintTo(const OdbcTarget& target, std::ostream* os) { *os << target.name; }

inline std::string TargetName(const ::testing::TestParamInfo<OdbcTarget>& info) {
  return info.param.name;
}

class WideStringOdbcTest : public ::testing::TestWithParam<OdbcTarget> {
 protected:
  // Connects as the programs do, never asking for what the connection
  // string lacks: on Windows a prompt's parent is the desktop window, and
  // asking for it starts Wine's desktop process under the test.
  void SetUp() override {
    soci::connection_parameters parameters(soci::odbc, GetParam().connect());
    parameters.set_option(soci::odbc_option_driver_complete, "0");
    sql_.open(parameters);
  }

  // A fresh table (id, v) whose v column has the given type.
  std::string CreateTable(const std::string& stem, const std::string& type) {
    const std::string table = "wide_" + stem;
    sql_ << "drop table if exists " + table;
    sql_ << "create table " + table + " (id integer, v " + type + ")";
    return table;
  }

  std::vector<std::pair<std::string, std::string>> ColumnKinds() const {
    return {{"sized", GetParam().sized_type}, {"unbounded", GetParam().unbounded_type}};
  }

  soci::session sql_;
};

}  // namespace soci_wide_testing
