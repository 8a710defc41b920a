// Reaching the SQL Server stand-in through data sources of odbc.ini: by
// SQLConnect (isql), by "DSN=" connection strings (iusql), and with the
// isql and iusql programs themselves, as sqlserver_instance tells a user.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <boost/filesystem/operations.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "odbc_fixture.h"

namespace sqlserver_testing {
namespace {

using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

enum class Entry { kConnect, kConnectW, kDriverConnect, kDriverConnectW };

struct DataSourceCase {
  const char* name;
  bool windows_authentication;  // whether the instance accepts Trusted_Connection
  std::string data_source;      // the section's lines under "[<name>]"
  Entry entry;
  // SQLConnect's user and password; for SQLDriverConnect, what follows
  // "DSN=<name>;" in the connection string.
  std::string user;
  std::string password;
  const char* sqlstate;  // "" when the connection is made
};

void PrintTo(const DataSourceCase& c, std::ostream* out) { *out << c.name; }

const char kDriverLine[] = "Driver=ODBC Driver 13 for SQL Server\n";

// The data sources live in a user odbc.ini of a temporary folder (ODBCINI);
// the driver stays registered in the build's odbcinst.ini (ODBCSYSINI).
class DataSourceTest : public OdbcTest, public ::testing::WithParamInterface<DataSourceCase> {
 protected:
  // unixODBC caches what it read from odbc.ini by section name for a while,
  // whatever file it came from: each case has a data source of its own.
  // Data source names hold at most 32 characters.
  std::string DataSourceName() const { return "K" + std::string(GetParam().name).substr(0, 31); }

  void WriteDataSource(const std::string& name, const std::string& lines) {
    WriteFile(root_.path() / "odbc.ini", "[" + name + "]\n" + lines);
  }

  SQLRETURN ConnectBy(Entry entry, const std::string& dsn, const std::string& user, const std::string& password) {
    switch (entry) {
      case Entry::kConnect:
        return SQLConnect(dbc(), (SQLCHAR*)dsn.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                          (SQLCHAR*)password.c_str(), SQL_NTS);
      case Entry::kConnectW: {
        std::vector<SQLWCHAR> wide_dsn = Wide(std::u16string(dsn.begin(), dsn.end()));
        std::vector<SQLWCHAR> wide_user = Wide(std::u16string(user.begin(), user.end()));
        std::vector<SQLWCHAR> wide_password = Wide(std::u16string(password.begin(), password.end()));
        return SQLConnectW(dbc(), wide_dsn.data(), SQL_NTS, wide_user.data(), SQL_NTS, wide_password.data(),
                           SQL_NTS);
      }
      case Entry::kDriverConnect: return Connect("DSN=" + dsn + ";" + user);
      case Entry::kDriverConnectW: {
        const std::string text = "DSN=" + dsn + ";" + user;
        return ConnectWide(std::u16string(text.begin(), text.end()));
      }
    }
    return SQL_ERROR;
  }

  ScopedEnv odbcini_{"ODBCINI", root_.Utf8("odbc.ini")};
};

TEST_P(DataSourceTest, ConnectsWithTheDataSourceAttributes) {
  const DataSourceCase& c = GetParam();
  MakeInstance(c.windows_authentication, kSaPassword);
  WriteDataSource(DataSourceName(), kDriverLine + c.data_source);
  const SQLRETURN rc = ConnectBy(c.entry, DataSourceName(), c.user, c.password);
  const std::string diagnostics = DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  if (std::string(c.sqlstate).empty()) {
    ASSERT_EQ(SQL_SUCCESS, rc) << diagnostics;
    // A data source that names a database starts there; the others in master.
    if (c.data_source.find("Database=QORA") != std::string::npos) {
      EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM image_repo"));
    }
    MustExec("USE QORA;");
    EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM patient"));
    return;
  }
  EXPECT_EQ(SQL_ERROR, rc);
  EXPECT_EQ(c.sqlstate, FirstSqlState(SQL_HANDLE_DBC, dbc())) << diagnostics;
}

const char kTrusted[] = "Server=localhost\\VAVIVIRAZO\nTrusted_Connection=Yes\n";
const char kUntrusted[] = "Server=localhost\\VAVIVIRAZO\nTrusted_Connection=No\n";

INSTANTIATE_TEST_SUITE_P(
    DataSources, DataSourceTest,
    ::testing::Values(
        // Trusted_Connection of the data source, against an instance that allows or refuses it.
        DataSourceCase{"TrustedAccepted", true, kTrusted, Entry::kConnect, "", "", ""},
        DataSourceCase{"TrustedAcceptedWide", true, kTrusted, Entry::kConnectW, "", "", ""},
        DataSourceCase{"TrustedAcceptedByDsnString", true, kTrusted, Entry::kDriverConnect, "", "", ""},
        DataSourceCase{"TrustedAcceptedByWideDsnString", true, kTrusted, Entry::kDriverConnectW, "", "", ""},
        DataSourceCase{"TrustedRefused", false, kTrusted, Entry::kConnect, "", "", "28000"},
        DataSourceCase{"TrustedRefusedByDsnString", false, kTrusted, Entry::kDriverConnectW, "", "", "28000"},
        // Trusted_Connection=No: the sa login, given with the call or kept in the data source.
        DataSourceCase{"SaLoginOfTheCall", false, kUntrusted, Entry::kConnect, "sa", kSaPassword, ""},
        DataSourceCase{"SaLoginOfTheCallWide", false, kUntrusted, Entry::kConnectW, "sa", kSaPassword, ""},
        DataSourceCase{"WrongPasswordOfTheCall", true, kUntrusted, Entry::kConnect, "sa", "wrong", "28000"},
        DataSourceCase{"NoLoginAtAll", true, kUntrusted, Entry::kConnect, "", "", "28000"},
        DataSourceCase{"SaLoginOfTheDataSource", false,
                       std::string(kUntrusted) + "UID=sa\nPWD=" + kSaPassword + "\n", Entry::kConnect, "", "",
                       ""},
        DataSourceCase{"CallOverridesTheDataSourcePassword", false,
                       std::string(kUntrusted) + "UID=sa\nPWD=wrong\n", Entry::kConnect, "", kSaPassword, ""},
        // What the connection string gives overrides the data source; iusql sends UID and PWD so.
        DataSourceCase{"StringOverridesTheDataSource", false, kTrusted, Entry::kDriverConnect,
                       std::string("Trusted_Connection=No;UID=sa;PWD=") + kSaPassword, "", ""},
        DataSourceCase{"StringLoginWithTheDataSourceServer", false, kUntrusted, Entry::kDriverConnectW,
                       std::string("UID=sa;PWD=") + kSaPassword, "", ""},
        // Keys of odbc.ini ignore case, as connection string keywords do.
        DataSourceCase{"KeysIgnoreCase", true, "server = (local)\\vavivirazo\ntrusted_connection = yes\n",
                       Entry::kConnect, "", "", ""},
        DataSourceCase{"ServerOfTheDataSourceIsUsed", true,
                       "Server=localhost\\OTHER\nTrusted_Connection=Yes\n", Entry::kDriverConnect, "", "",
                       "08001"},
        DataSourceCase{"StringServerOverridesTheDataSource", true,
                       "Server=localhost\\OTHER\nTrusted_Connection=Yes\n", Entry::kDriverConnect,
                       "Server=localhost\\VAVIVIRAZO", "", ""},
        // The data source's database is where the connection starts, as isql finds it.
        DataSourceCase{"DatabaseOfTheDataSource", true, std::string(kTrusted) + "Database=QORA\n",
                       Entry::kConnect, "", "", ""},
        DataSourceCase{"DatabaseOfTheDataSourceByDsnString", true, std::string(kTrusted) + "Database=QORA\n",
                       Entry::kDriverConnectW, "", "", ""},
        DataSourceCase{"MissingDatabaseOfTheDataSource", true, std::string(kTrusted) + "Database=Archive\n",
                       Entry::kConnect, "", "", "42000"}),
    [](const ::testing::TestParamInfo<DataSourceCase>& info) { return std::string(info.param.name); });

// A program's output (standard output and error together) and exit code.
struct ShellRun {
  std::string output;
  int exit_code = -1;
};

ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, count);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ToolCase {
  const char* name;
  std::string options;  // sqlserver_instance's options, as shell words
  const char* login;    // what the printed command lines end with
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

class IsqlTest : public ::testing::TestWithParam<ToolCase> {
 protected:
  IsqlTest() {
    // A system folder of its own with the build's driver registration, so
    // that the printed odbc.ini goes nowhere shared; no user data source
    // of the machine can stand in for it.
    WriteFile(odbc_.path() / "odbcinst.ini", ReadFile(std::string(KESTREL_ODBCSYSINI_DIR) + "/odbcinst.ini"));
  }

  TempDir root_;
  TempDir odbc_;
  ScopedEnv winhost_{"WINHOST_ROOT", root_.Utf8()};
  ScopedEnv odbcsysini_{"ODBCSYSINI", odbc_.Utf8()};
  ScopedEnv odbcini_{"ODBCINI", odbc_.Utf8("no-user-data-sources.ini")};
};

// Follows the printed lines word for word: the data source goes into
// odbc.ini, then each command line runs a query through it.
TEST_P(IsqlTest, ThePrintedLinesReachTheInstance) {
  const ToolCase& c = GetParam();
  const ShellRun tool = RunShell(std::string(SQLSERVER_INSTANCE_TOOL) + " VAVIVIRAZO " + c.options);
  ASSERT_EQ(0, tool.exit_code) << tool.output;
  const std::vector<std::string> lines = Lines(tool.output);
  std::string section;
  std::vector<std::string> commands;
  enum { kBefore, kSection, kCommands } part = kBefore;
  for (const std::string& line : lines) {
    if (line.find("add this data source to " + odbc_.Utf8("odbc.ini")) != std::string::npos) {
      part = kSection;
    } else if (line == "and run:") {
      part = kCommands;
    } else if (part == kSection) {
      section += line + "\n";
    } else if (part == kCommands) {
      commands.push_back(line);
    }
  }
  EXPECT_EQ(0u, section.find("[VAVIVIRAZO]\n")) << tool.output;
  ASSERT_EQ(2u, commands.size()) << tool.output;
  EXPECT_NE(std::string::npos, commands[0].find(" isql -v VAVIVIRAZO" + std::string(c.login))) << commands[0];
  EXPECT_NE(std::string::npos, commands[1].find(" iusql -v VAVIVIRAZO" + std::string(c.login))) << commands[1];
  WriteFile(odbc_.path() / "odbc.ini", section);
  WriteFile(root_.path() / "query.sql",
            "SELECT 6 * 7 AS answer\nUSE QORA\nSELECT COUNT(*) AS patients FROM patient\n");

  for (const std::string& command : commands) {
    // From another folder, so that nothing but the printed line finds the instance.
    const ShellRun run = RunShell("cd / && " + command + " -b < " + root_.Utf8("query.sql"));
    EXPECT_EQ(0, run.exit_code) << command << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ERROR")) << command << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("| answer")) << command << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("| 42")) << command << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("| patients")) << command << "\n" << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logins, IsqlTest,
    ::testing::Values(ToolCase{"WindowsAuthentication", "", ""},
                      // A password that the shell would split or expand is quoted.
                      ToolCase{"SaLogin", "--trusted no --sa-password \"it's \\$HOME\"", " sa 'it'\\''s $HOME'"}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

TEST(InstanceToolLinesTest, AnInstanceWithoutLoginsGetsNoCommandLines) {
  TempDir root;
  ScopedEnv winhost("WINHOST_ROOT", root.Utf8());
  const ShellRun tool = RunShell(std::string(SQLSERVER_INSTANCE_TOOL) + " VAVIVIRAZO --trusted no");
  ASSERT_EQ(0, tool.exit_code) << tool.output;
  EXPECT_NE(std::string::npos, tool.output.find("The instance accepts no login")) << tool.output;
  EXPECT_EQ(std::string::npos, tool.output.find("isql")) << tool.output;
}

}  // namespace
}  // namespace sqlserver_testing
