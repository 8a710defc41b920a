#pragma once

// Tests of the SQL Server stand-in go through the real unixODBC driver
// manager, which finds the driver in the build's odbcinst.ini, and real
// instances in a temporary $WINHOST_ROOT.

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sqlserver_testing {

extern const char kServer[];  // "localhost\VAVIVIRAZO"
extern const char kSaPassword[];

std::string TrustedConnectionString(const std::string& server = kServer);
std::string SqlLoginConnectionString(const std::string& user, const std::string& password,
                                     const std::string& server = kServer);

// Every diagnostic record of a handle as "SQLSTATE native message" lines.
std::string DiagnosticsOf(SQLSMALLINT handle_type, SQLHANDLE handle);
// The SQLSTATE of the first record, or "" when there is none.
std::string FirstSqlState(SQLSMALLINT handle_type, SQLHANDLE handle);

// UTF-16 text as SQLWCHARs, and back.
std::vector<SQLWCHAR> Wide(const std::u16string& text);
// A timestamp with no fraction.
SQL_TIMESTAMP_STRUCT Timestamp(int year, int month, int day, int hour, int minute, int second);
std::u16string FromWide(const SQLWCHAR* text, size_t units);

class OdbcTest : public ::testing::Test {
 protected:
  OdbcTest();
  ~OdbcTest() override;

  // Creates the instance with its databases and these logins.
  void MakeInstance(bool windows_authentication = true, const std::string& sa_password = kSaPassword,
                    const std::string& instance = "VAVIVIRAZO");

  // Connects dbc() with the ANSI entry point; the driver manager's answer.
  SQLRETURN Connect(const std::string& connection_string);
  // The same with the UTF-16 entry point.
  SQLRETURN ConnectWide(const std::u16string& connection_string);
  // MakeInstance, Connect with Windows authentication and USE `database`.
  void ConnectTo(const std::string& database);

  SQLHDBC dbc() const { return dbc_; }
  // A new statement handle, freed with the fixture.
  SQLHSTMT NewStatement();
  // Runs a statement text on a new handle and returns that handle.
  SQLRETURN ExecDirect(const std::string& sql, SQLHSTMT* statement = nullptr);
  // Runs a statement that must succeed.
  void MustExec(const std::string& sql);
  // The single integer a query returns.
  long long QueryInteger(const std::string& sql);

  testing_support::TempDir root_;
  testing_support::ScopedEnv winhost_{"WINHOST_ROOT", root_.Utf8()};

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  std::vector<SQLHSTMT> statements_;
};

}  // namespace sqlserver_testing
