// The database backup tool, run as a child process under a temporary
// machine folder.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include <json/value.h>

#include "base/json_util.h"
#include "base/product_util.h"
#include "platform/sqlserver/instance_create.h"
#include "platform/sqlserver/instance_layout.h"
#include "support/temp_dir.h"
#include "tool_runner.h"

namespace {

namespace fs = boost::filesystem;

const char kBackupTool[] = "qora_db_backup/QoraDbBackup.exe";

class BackupToolTest : public ::testing::Test {
 protected:
  // Every machine has its common application-data folder.
  void SetUp() override { fs::create_directories(dir_.path() / "ProgramData"); }

  void CreateInstance() {
    std::string error;
    ASSERT_TRUE(platform::sqlserver::CreateInstance(
        "VAVIVIRAZO", platform::sqlserver::InstanceSettings(), nullptr, &error))
        << error;
  }

  std::string QoraFile() {
    return platform::sqlserver::FindDatabaseFile(
        platform::sqlserver::FindInstanceFolder("VAVIVIRAZO"), "QORA");
  }

  Json::Value Result() {
    Json::Value result;
    std::string errors;
    EXPECT_TRUE(base::ReadJsonFile(base::GetDbBackupResultFilePath(), result, &errors)) << errors;
    return result;
  }

  std::vector<fs::path> Backups() {
    std::vector<fs::path> files;
    const fs::path folder = dir_.path() / "ProgramData/PQ/Lumaro/DbBackup";
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
  }

  testing_support::TempDir dir_;
  testing_support::ScopedEnv root_{"WINHOST_ROOT", dir_.Utf8()};
};

// Runs `sql` on a database file; the first column of the last row, if any.
std::string Sql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string value;
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** columns, char**) {
        *static_cast<std::string*>(out) = columns[0] ? columns[0] : "";
        return 0;
      },
      &value, nullptr);
  sqlite3_close(db);
  return value;
}

TEST_F(BackupToolTest, BacksUpTheDatabaseAndReportsSuccess) {
  CreateInstance();
  Sql(QoraFile(), "CREATE TABLE marker (text TEXT); INSERT INTO marker VALUES ('before backup')");
  testing_support::WriteFile(base::GetDbBackupResultFilePath(), "{\"errorCode\": 9}");

  EXPECT_EQ(tools_test::RunTool(kBackupTool, {"--Backup"}), 0);

  const Json::Value result = Result();
  EXPECT_EQ(result["errorCode"].asInt(), 0);
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].filename().string().substr(0, 5), "QORA_");
  EXPECT_EQ(backups[0].extension(), ".db");
  EXPECT_NE(result["errorMsg"].asString().find(backups[0].string()), std::string::npos);
  EXPECT_EQ(Sql(backups[0].string(), "SELECT text FROM marker"), "before backup");

  // A second backup in the same second gets a name of its own.
  EXPECT_EQ(tools_test::RunTool(kBackupTool, {"--Backup"}), 0);
  EXPECT_EQ(Backups().size(), 2u);
}

TEST_F(BackupToolTest, MissingInstanceOrDatabaseIsAFailedResult) {
  EXPECT_EQ(tools_test::RunTool(kBackupTool, {"--Backup"}), 1);
  EXPECT_EQ(Result()["errorCode"].asInt(), 1);
  EXPECT_NE(Result()["errorMsg"].asString().find("VAVIVIRAZO"), std::string::npos);

  CreateInstance();
  fs::remove(QoraFile());
  EXPECT_EQ(tools_test::RunTool(kBackupTool, {"--Backup"}), 1);
  EXPECT_EQ(Result()["errorCode"].asInt(), 2);
  EXPECT_NE(Result()["errorMsg"].asString().find("QORA"), std::string::npos);
  EXPECT_TRUE(Backups().empty());
}

TEST_F(BackupToolTest, BadCommandLineWritesNoResult) {
  CreateInstance();
  const std::vector<std::string> bad_lines[] = {{}, {"--backup"}, {"--Backup", "--Backup"}};
  for (const auto& args : bad_lines) EXPECT_EQ(tools_test::RunTool(kBackupTool, args), 2);
  EXPECT_FALSE(fs::exists(base::GetDbBackupResultFilePath()));
  EXPECT_TRUE(Backups().empty());
}

}  // namespace
