// Logging in to the SQL Server stand-in through unixODBC, and USE.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "odbc_fixture.h"

namespace sqlserver_testing {
namespace {

// One login scenario: the instance is built from windows_authentication and sa_password, then
// connection_string is tried; an empty sqlstate means the attempt must return SQL_SUCCESS,
// otherwise SQL_ERROR with that first SQLSTATE and message inside the diagnostics.
struct LoginCase {
  const char* name;
  bool windows_authentication;
  const char* sa_password;  // "" refuses the sa login
  std::string connection_string;
  const char* sqlstate;  // "" when the login succeeds
  const char* message;   // part of the refusal
};

// gtest names the case by its name (and would otherwise dump its bytes).
void PrintTo(const LoginCase& c, std::ostream* out) { *out << c.name; }

// Parameterised over LoginCase, so each table row below runs as its own named test on the
// fixture's connection handle.
class DriverConnectTest : public OdbcTest, public ::testing::WithParamInterface<LoginCase> {};

// The instance is rebuilt for every case before connecting, so server settings and connection
// string vary independently; diagnostics are read right after the attempt, before another call can
// replace them.
TEST_P(DriverConnectTest, AcceptsOrRefusesTheLogin) {
  const LoginCase& c = GetParam();
  MakeInstance(c.windows_authentication, c.sa_password);
  const SQLRETURN rc = Connect(c.connection_string);
  const std::string diagnostics = DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  // The std::string wrapper turns the empty-string convention into a test; a success case is
  // checked for SQL_SUCCESS only, so SQL_SUCCESS_WITH_INFO would fail it.
  if (std::string(c.sqlstate).empty()) {
    EXPECT_EQ(SQL_SUCCESS, rc) << diagnostics;
    return;
  }
  EXPECT_EQ(SQL_ERROR, rc);
  EXPECT_EQ(c.sqlstate, FirstSqlState(SQL_HANDLE_DBC, dbc())) << diagnostics;
  // find rather than equality: the diagnostics text holds more than the server's message, so
  // message only has to appear somewhere in it.
  EXPECT_NE(std::string::npos, diagnostics.find(c.message)) << diagnostics;
}

const char kUntrusted[] = "Login failed. The login is from an untrusted domain";
const char kNotFound[] = "Server is not found or not accessible";

// The lambda names each test after LoginCase::name, so names must stay unique and valid as test
// names; 28000 marks a refused login and 08001 a server that cannot be reached. OtherLogin, for
// example, allows Windows authentication and sets the sa password but logs in as admin, so it
// expects 28000 with 'admin' in the message; SaLoginDisabled leaves sa_password empty, so even an
// empty Pwd is refused.
INSTANTIATE_TEST_SUITE_P(
    Logins, DriverConnectTest,
    ::testing::Values(
        LoginCase{"TrustedAccepted", true, "", TrustedConnectionString(), "", ""},
        LoginCase{"TrustedRefused", false, kSaPassword, TrustedConnectionString(), "28000", kUntrusted},
        LoginCase{"SqlLoginAccepted", false, kSaPassword, SqlLoginConnectionString("sa", kSaPassword), "",
                  ""},
        LoginCase{"LoginNameIgnoresCase", false, kSaPassword, SqlLoginConnectionString("SA", kSaPassword), "",
                  ""},
        LoginCase{"WrongPassword", false, kSaPassword, SqlLoginConnectionString("sa", "qz@marlow"), "28000",
                  "Login failed for user 'sa'."},
        LoginCase{"OtherLogin", true, kSaPassword, SqlLoginConnectionString("admin", kSaPassword), "28000",
                  "Login failed for user 'admin'."},
        LoginCase{"SaLoginDisabled", true, "", SqlLoginConnectionString("sa", ""), "28000",
                  "Login failed for user 'sa'."},
        // SQL Server ignores UID and PWD once Windows authentication is asked for.
        LoginCase{
            "TrustedIgnoresUid", true, "",
            "Driver={ODBC Driver 13 for SQL Server};Server=localhost\\VAVIVIRAZO;Trusted_Connection=yes;"
            "Uid=sa;Pwd=wrong;",
            "", ""},
        LoginCase{"InstanceNameIgnoresCase", true, "", TrustedConnectionString("(local)\\vavivirazo"), "",
                  ""},
        LoginCase{"DotIsThisMachine", true, "", TrustedConnectionString(".\\VAVIVIRAZO,1433"), "", ""},
        LoginCase{"NoSuchInstance", true, "", TrustedConnectionString("localhost\\OTHER"), "08001",
                  kNotFound},
        LoginCase{"OtherMachine", true, "", TrustedConnectionString("imaging-server\\VAVIVIRAZO"), "08001",
                  kNotFound}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

using DriverUseTest = OdbcTest;

// The connection pools try Windows authentication first, then the sa login.
TEST_F(DriverUseTest, SqlLoginWorksAfterARefusedTrustedLogin) {
  // This instance refuses Windows authentication, so the trusted attempt must fail first, and the
  // same fixture must then still accept the sa login; the USE and the count prove the second
  // session works.
  MakeInstance(false, kSaPassword);
  ASSERT_EQ(SQL_ERROR, Connect(TrustedConnectionString()));
  EXPECT_EQ("28000", FirstSqlState(SQL_HANDLE_DBC, dbc()));
  ASSERT_EQ(SQL_SUCCESS, Connect(SqlLoginConnectionString("sa", kSaPassword)))
      << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  MustExec("USE QORA;");
  EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM patient"));
}

TEST_F(DriverUseTest, UseSwitchesBetweenTheInstanceDatabases) {
  MakeInstance();
  ASSERT_EQ(SQL_SUCCESS, Connect(TrustedConnectionString())) << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  // Before any USE the session is on "master", which has none of the tables.
  SQLHSTMT statement = SQL_NULL_HSTMT;
  // ExecDirect hands back the statement even on failure, so its diagnostics can be read; 42S02 is
  // the unknown-table state.
  EXPECT_EQ(SQL_ERROR, ExecDirect("SELECT COUNT(*) FROM patient", &statement));
  EXPECT_EQ("42S02", FirstSqlState(SQL_HANDLE_STMT, statement));

  MustExec("USE QORA;");
  EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM patient"));
  // A lower-case keyword, a doubled space, brackets and a trailing space must all parse to the
  // same database switch.
  MustExec("use  [Migration] ;");
  EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM history"));
  // Database names ignore case, as under the server's default collation.
  MustExec("USE qora");
  EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM image_repo"));
}

TEST_F(DriverUseTest, AMissingDatabaseIsAnErrorAndTheSessionStaysWhereItWas) {
  MakeInstance();
  ASSERT_EQ(SQL_SUCCESS, Connect(TrustedConnectionString()));
  MustExec("USE QORA;");
  SQLHSTMT statement = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_ERROR, ExecDirect("USE Archive;", &statement));
  const std::string diagnostics = DiagnosticsOf(SQL_HANDLE_STMT, statement);
  // A missing database gives 08004 on the statement; the count at the end still works on patient,
  // so QORA stays current.
  EXPECT_EQ("08004", FirstSqlState(SQL_HANDLE_STMT, statement));
  EXPECT_NE(
      std::string::npos,
      diagnostics.find("Database 'Archive' does not exist. Make sure that the name is entered correctly."))
      << diagnostics;
  EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM patient"));
}

// Database= starts the connection in that database, as SQL Server's driver
// does; a database the instance lacks refuses the login.
TEST_F(DriverUseTest, DatabaseOfTheConnectionStringIsWhereTheConnectionStarts) {
  MakeInstance();
  // A Database= the instance lacks fails the login itself, with 42000 on the connection handle,
  // unlike the 08004 that a failed USE gives on a statement.
  ASSERT_EQ(SQL_ERROR, Connect(TrustedConnectionString() + "Database=Archive;"));
  EXPECT_EQ("42000", FirstSqlState(SQL_HANDLE_DBC, dbc()));
  EXPECT_NE(std::string::npos, DiagnosticsOf(SQL_HANDLE_DBC, dbc())
                                   .find("Cannot open database \"Archive\" requested by the login."));

  // The second Connect on the same fixture uses lower-case qora and lands there without any USE.
  ASSERT_EQ(SQL_SUCCESS, Connect(TrustedConnectionString() + "Database=qora;"))
      << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM image_repo"));
}

TEST_F(DriverUseTest, DatabaseNamesCannotLeaveTheInstanceFolder) {
  MakeInstance();
  // The empty file sits in the sqlserver folder, one level above the instance's own folder, so
  // "../Outside" would reach it if the name were joined as a path; the expected 08004 shows it is
  // treated as a missing database.
  testing_support::WriteFile(root_.path() / "sqlserver" / "Outside.sqlite", "");
  ASSERT_EQ(SQL_SUCCESS, Connect(TrustedConnectionString()));
  SQLHSTMT statement = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_ERROR, ExecDirect("USE [../Outside];", &statement));
  EXPECT_EQ("08004", FirstSqlState(SQL_HANDLE_STMT, statement));
}

TEST_F(DriverUseTest, UnreadableLoginSettingsRefuseTheConnection) {
  MakeInstance();
  // The instance's settings file is overwritten with an unparsable trusted value; the login must
  // fail with 08001 instead of falling back to some default.
  testing_support::WriteFile(root_.path() / "sqlserver" / "VAVIVIRAZO" / "instance.ini", "trusted=perhaps\n");
  EXPECT_EQ(SQL_ERROR, Connect(TrustedConnectionString()));
  EXPECT_EQ("08001", FirstSqlState(SQL_HANDLE_DBC, dbc()));
}

}  // namespace
}  // namespace sqlserver_testing
