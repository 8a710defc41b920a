#include "odbc_fixture.h"

#include <cstdlib>

#include "platform/sqlserver/instance_create.h"

namespace sqlserver_testing {

const char kServer[] = "localhost\\VAVIVIRAZO";
const char kSaPassword[] = "qz@Marlow";

std::string TrustedConnectionString(const std::string& server) {
  return "Driver={ODBC Driver 13 for SQL Server};Server=" + server + ";Trusted_Connection=Yes;";
}

std::string SqlLoginConnectionString(const std::string& user, const std::string& password,
                                     const std::string& server) {
  return "Driver={ODBC Driver 13 for SQL Server};Server=" + server + ";Uid=" + user + ";Pwd=" + password +
         ";";
}

std::string DiagnosticsOf(SQLSMALLINT handle_type, SQLHANDLE handle) {
  std::string text;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLGetDiagRec(handle_type, handle, i, state, &native, message, sizeof(message), &length))) {
      break;
    }
    text += std::string(reinterpret_cast<char*>(state)) + " " + std::to_string(native) + " " +
            reinterpret_cast<char*>(message) + "\n";
  }
  return text;
}

std::string FirstSqlState(SQLSMALLINT handle_type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(
          SQLGetDiagRec(handle_type, handle, 1, state, &native, message, sizeof(message), &length))) {
    return "";
  }
  return reinterpret_cast<char*>(state);
}

std::vector<SQLWCHAR> Wide(const std::u16string& text) {
  std::vector<SQLWCHAR> units(text.begin(), text.end());
  units.push_back(0);
  return units;
}

std::u16string FromWide(const SQLWCHAR* text, size_t units) { return std::u16string(text, text + units); }

OdbcTest::OdbcTest() {
  // unixODBC finds the stand-in through the odbcinst.ini the build writes.
  setenv("ODBCSYSINI", KESTREL_ODBCSYSINI_DIR, 1);
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_));
  EXPECT_EQ(SQL_SUCCESS,
            SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_));
}

OdbcTest::~OdbcTest() {
  for (SQLHSTMT statement : statements_) SQLFreeHandle(SQL_HANDLE_STMT, statement);
  if (connected_) {
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    SQLDisconnect(dbc_);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void OdbcTest::MakeInstance(bool windows_authentication, const std::string& sa_password,
                            const std::string& instance) {
  platform::sqlserver::InstanceSettings settings;
  settings.windows_authentication = windows_authentication;
  settings.sa_password = sa_password;
  std::string error;
  ASSERT_TRUE(platform::sqlserver::CreateInstance(instance, settings, nullptr, &error)) << error;
}

SQLRETURN OdbcTest::Connect(const std::string& connection_string) {
  SQLCHAR out[1024];
  SQLSMALLINT out_length = 0;
  const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connection_string.c_str(), SQL_NTS, out,
                                        sizeof(out), &out_length, SQL_DRIVER_NOPROMPT);
  connected_ = connected_ || SQL_SUCCEEDED(rc);
  return rc;
}

SQLRETURN OdbcTest::ConnectWide(const std::u16string& connection_string) {
  std::vector<SQLWCHAR> text = Wide(connection_string);
  SQLWCHAR out[1024];
  SQLSMALLINT out_length = 0;
  const SQLRETURN rc =
      SQLDriverConnectW(dbc_, nullptr, text.data(), SQL_NTS, out, 1024, &out_length, SQL_DRIVER_NOPROMPT);
  connected_ = connected_ || SQL_SUCCEEDED(rc);
  return rc;
}

void OdbcTest::ConnectTo(const std::string& database) {
  MakeInstance();
  ASSERT_EQ(SQL_SUCCESS, Connect(TrustedConnectionString())) << DiagnosticsOf(SQL_HANDLE_DBC, dbc_);
  MustExec("USE " + database + ";");
}

SQLHSTMT OdbcTest::NewStatement() {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement))
      << DiagnosticsOf(SQL_HANDLE_DBC, dbc_);
  statements_.push_back(statement);
  return statement;
}

SQLRETURN OdbcTest::ExecDirect(const std::string& sql, SQLHSTMT* statement) {
  SQLHSTMT handle = NewStatement();
  if (statement != nullptr) *statement = handle;
  return SQLExecDirect(handle, (SQLCHAR*)sql.c_str(), SQL_NTS);
}

void OdbcTest::MustExec(const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  const SQLRETURN rc = ExecDirect(sql, &statement);
  EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_NO_DATA) << sql << "\n"
                                                      << DiagnosticsOf(SQL_HANDLE_STMT, statement);
}

long long OdbcTest::QueryInteger(const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_SUCCESS, ExecDirect(sql, &statement)) << sql << "\n"
                                                      << DiagnosticsOf(SQL_HANDLE_STMT, statement);
  SQLBIGINT value = -1;
  SQLLEN indicator = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_SBIGINT, &value, 0, &indicator));
  EXPECT_EQ(SQL_SUCCESS, SQLFetch(statement)) << sql << "\n" << DiagnosticsOf(SQL_HANDLE_STMT, statement);
  return value;
}

SQL_TIMESTAMP_STRUCT Timestamp(int year, int month, int day, int hour, int minute, int second) {
  SQL_TIMESTAMP_STRUCT ts = {};
  ts.year = static_cast<SQLSMALLINT>(year);
  ts.month = static_cast<SQLUSMALLINT>(month);
  ts.day = static_cast<SQLUSMALLINT>(day);
  ts.hour = static_cast<SQLUSMALLINT>(hour);
  ts.minute = static_cast<SQLUSMALLINT>(minute);
  ts.second = static_cast<SQLUSMALLINT>(second);
  return ts;
}

}  // namespace sqlserver_testing
