// The instance layout, login settings and instance creation, and the
// sqlserver_instance command.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/sqlserver/instance_create.h"
#include "platform/sqlserver/instance_layout.h"
#include "platform/sqlserver/instance_settings.h"
#include "support/temp_dir.h"

extern char** environ;

namespace platform {
namespace sqlserver {
namespace {

using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(InstanceLayoutTest, ServerNamesSplitIntoHostAndInstance) {
  struct Case {
    const char* server;
    const char* host;
    const char* instance;
  };
  const Case cases[] = {
      {"localhost\\VAVIVIRAZO", "localhost", "VAVIVIRAZO"},
      {"tcp:Host\\Inst,1433", "Host", "Inst"},
      {"(local)", "(local)", "MSSQLSERVER"},
      {" . \\ X ", ".", "X"},
      {"", "", "MSSQLSERVER"},
  };
  for (const Case& c : cases) {
    const ServerName name = ParseServerName(c.server);
    EXPECT_EQ(c.host, name.host) << c.server;
    EXPECT_EQ(c.instance, name.instance) << c.server;
  }
  for (const char* local : {"", ".", "(LOCAL)", "LocalHost", "127.0.0.1"})
    EXPECT_TRUE(IsLocalServerHost(local));
  EXPECT_FALSE(IsLocalServerHost("imaging-server.example"));
  EXPECT_EQ("VAVIVIRAZO", InstanceFolderName("VAVIVIRAZO"));
  EXPECT_EQ("a_b_c_d", InstanceFolderName("a/b\\c d"));
  EXPECT_EQ("__", InstanceFolderName(".."));
}

TEST(InstanceSettingsTest, WritesAndReadsTheLoginSettings) {
  TempDir folder;
  InstanceSettings settings;
  settings.windows_authentication = false;
  settings.sa_password = " qz@Marlow ";  // blanks belong to the password
  std::string error;
  ASSERT_TRUE(WriteInstanceSettings(folder.Utf8(), settings, &error)) << error;
  EXPECT_EQ(
      "# Logins that this SQL Server stand-in instance accepts.\n"
      "windows_authentication=no\n"
      "sa_password= qz@Marlow \n",
      ReadFile(folder.path() / "instance.ini"));
  InstanceSettings read;
  ASSERT_TRUE(ReadInstanceSettings(folder.Utf8(), &read, &error)) << error;
  EXPECT_FALSE(read.windows_authentication);
  EXPECT_EQ(" qz@Marlow ", read.sa_password);

  WriteFile(folder.path() / "instance.ini", "; comment\r\nwindows_authentication = yes\r\n");
  ASSERT_TRUE(ReadInstanceSettings(folder.Utf8(), &read, &error)) << error;
  EXPECT_TRUE(read.windows_authentication);
  EXPECT_EQ("", read.sa_password);

  for (const char* bad : {"windows_authentication=maybe\n", "port=1433\n", "no equals sign\n"}) {
    WriteFile(folder.path() / "instance.ini", bad);
    EXPECT_FALSE(ReadInstanceSettings(folder.Utf8(), &read, &error)) << bad;
    EXPECT_NE(std::string::npos, error.find("instance.ini:1")) << error;
  }
  settings.sa_password = "two\nlines";
  EXPECT_FALSE(WriteInstanceSettings(folder.Utf8(), settings, &error));
}

std::vector<std::string> TableNames(const std::string& file) {
  sqlite3* db = nullptr;
  std::vector<std::string> names;
  EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(
      db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name", -1,
      &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return names;
}

TEST(InstanceCreateTest, CreatesTheDatabasesOnceAndKeepsTheirData) {
  TempDir root;
  ScopedEnv winhost("WINHOST_ROOT", root.Utf8());
  std::vector<std::string> created;
  std::string error;
  ASSERT_TRUE(CreateInstance("VAVIVIRAZO", InstanceSettings(), &created, &error)) << error;
  EXPECT_EQ((std::vector<std::string>{"QORA", "Migration"}), created);
  const std::string folder = FindInstanceFolder("vavivirazo");
  EXPECT_EQ(root.Utf8("sqlserver/VAVIVIRAZO"), folder);
  EXPECT_EQ((std::vector<std::string>{"image_repo", "patient", "patient_dir"}),
            TableNames(FindDatabaseFile(folder, "qora")));
  EXPECT_EQ((std::vector<std::string>{"history"}), TableNames(FindDatabaseFile(folder, "MIGRATION")));

  // Completing the instance again rewrites the logins and keeps the data.
  WriteFile(root.path() / "sqlserver/VAVIVIRAZO/QORA.sqlite", "data of another kind");
  InstanceSettings settings;
  settings.sa_password = "x";
  created.clear();
  ASSERT_TRUE(CreateInstance("Vavivirazo", settings, &created, &error)) << error;
  EXPECT_TRUE(created.empty());
  EXPECT_EQ("data of another kind", ReadFile(root.path() / "sqlserver/VAVIVIRAZO/QORA.sqlite"));
  InstanceSettings read;
  ASSERT_TRUE(ReadInstanceSettings(folder, &read, &error));
  EXPECT_EQ("x", read.sa_password);
  EXPECT_EQ("", FindDatabaseFile(folder, "../VAVIVIRAZO/QORA"));
}

int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = SQLSERVER_INSTANCE_TOOL;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceToolTest, CreatesAnInstanceWithItsLogins) {
  TempDir root;
  ScopedEnv winhost("WINHOST_ROOT", root.Utf8());
  ASSERT_EQ(0, RunTool({"localhost\\VAVIVIRAZO", "--trusted", "no", "--sa-password", "qz@Marlow"}));
  InstanceSettings settings;
  std::string error;
  ASSERT_TRUE(ReadInstanceSettings(root.Utf8("sqlserver/VAVIVIRAZO"), &settings, &error)) << error;
  EXPECT_FALSE(settings.windows_authentication);
  EXPECT_EQ("qz@Marlow", settings.sa_password);
  EXPECT_NE("", FindDatabaseFile(root.Utf8("sqlserver/VAVIVIRAZO"), "QORA"));
  EXPECT_NE("", FindDatabaseFile(root.Utf8("sqlserver/VAVIVIRAZO"), "Migration"));

  EXPECT_EQ(2, RunTool({}));
  EXPECT_EQ(2, RunTool({"X", "--trusted", "maybe"}));
  EXPECT_EQ(2, RunTool({"X", "--sa-password"}));
}

}  // namespace
}  // namespace sqlserver
}  // namespace platform
