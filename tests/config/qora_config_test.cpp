#include "config/qora_config.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "base/captured_log.h"
#include "base/code_page.h"
#include "base/host_util.h"
#include "base/json_util.h"
#include "base/path.h"
#include "support/temp_dir.h"

namespace {

using config::QoraConfigFile;
using testing_support::CapturedLog;
using testing_support::TempDir;

bool HasLine(const CapturedLog& log, const std::string& prefix, const std::string& text) {
  for (const std::string& line : log.Lines()) {
    if (line.compare(0, prefix.size(), prefix) == 0 && line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class QoraConfigTest : public ::testing::Test {
 protected:
  std::wstring WriteConfig(const std::string& json) {
    testing_support::WriteFile(dir_.path() / "config.json", json);
    return dir_.Wide("config.json");
  }

  TempDir dir_;
};

TEST_F(QoraConfigTest, DefaultsBeforeAnyLoad) {
  const QoraConfigFile config;
  EXPECT_EQ(config.webPort, 9002u);
  EXPECT_EQ(config.versionNumber, 1);
  EXPECT_EQ(config.dbConnectionPoolSize, 10u);
  EXPECT_EQ(config.dbServerName, "localhost\\VAVIVIRAZO");
  EXPECT_EQ(config.workerThreadNumber, 4u);
  EXPECT_EQ(config.logLevel, "info");
  EXPECT_EQ(config.patientRootDir, L"C:/Users/Public/Documents/Halvorn/Lumaro/PatientRoot");
  EXPECT_EQ(config.acquisitionCharacterSet, "unicode");
  EXPECT_FALSE(config.enableDicom);
  EXPECT_FALSE(config.enableCors);
  EXPECT_EQ(config.dbBackupTime, "12:00:00");
  EXPECT_EQ(config.dbBackupDir, L"");
  EXPECT_EQ(config.dbBackupKeepCount, 15u);
  EXPECT_EQ(config.filePath, L"");
}

TEST_F(QoraConfigTest, ReadsEveryKey) {
  const std::wstring path = WriteConfig(R"({
    "dbBackup": {"time": "03:30:00", "keepCount": 7},
    "versionNumber": -2, "webPort": 8080, "logLevel": "debug",
    "dbConnectionPoolSize": 3, "dbServerName": "srv\\INST", "workerThreadNumber": 16,
    "patientRootDir": "D:\\Donn\u00e9es\\\u60a3\u8005", "acquisitionCharacterSet": "gb18030",
    "enableDicom": true, "enableCors": true, "unknownKey": [1, 2]
  })");
  QoraConfigFile config;
  ASSERT_TRUE(config.LoadConfig(path));
  EXPECT_EQ(config.dbBackupTime, "03:30:00");
  EXPECT_EQ(config.dbBackupKeepCount, 7u);
  EXPECT_EQ(config.versionNumber, -2);
  EXPECT_EQ(config.webPort, 8080u);
  EXPECT_EQ(config.logLevel, "debug");
  EXPECT_EQ(config.dbConnectionPoolSize, 3u);
  EXPECT_EQ(config.dbServerName, "srv\\INST");
  EXPECT_EQ(config.workerThreadNumber, 16u);
  EXPECT_EQ(config.patientRootDir, L"D:\\Donn\u00e9es\\\u60a3\u8005");
  EXPECT_EQ(config.acquisitionCharacterSet, "gb18030");
  EXPECT_TRUE(config.enableDicom);
  EXPECT_TRUE(config.enableCors);
  EXPECT_EQ(config.dbBackupDir, base::WithSystemSeparators(L"D:\\Donn\u00e9es\\\u60a3\u8005/DBbackup"));
  EXPECT_EQ(config.filePath, path);
}

// Files that load: missing keys read as 0, empty or false, and the server
// name comes from the connection string whenever that is not empty.
TEST_F(QoraConfigTest, TableOfFilesThatLoad) {
  const struct {
    const char* label;
    const char* json;
    const char* server;
  } cases[] = {
      {"empty object", "{}", ""},
      {"null document", "null", ""},
      {"server name only", R"({"dbServerName": "HOST\\VAVIVIRAZO"})", "HOST\\VAVIVIRAZO"},
      {"connection string with final ';'",
       R"({"dbServerName": "ignored",
           "dbConnectionString": "Driver={ODBC Driver 13 for SQL Server};Server=HOST\\VAVIVIRAZO;Trusted_Connection=Yes;"})",
       "HOST\\VAVIVIRAZO"},
      {"connection string ending in its server",
       R"({"dbServerName": "ignored", "dbConnectionString": "Driver={x};Server=HOST"})", "HOST"},
      {"connection string without a server",
       R"({"dbServerName": "ignored", "dbConnectionString": "Driver={x};Database=QORA;"})", ""},
      {"empty connection string",
       R"({"dbServerName": "HOST\\B", "dbConnectionString": ""})", "HOST\\B"},
      {"wrong type of a key that is not read",
       R"({"dbServerName": 12, "dbConnectionString": "Server=A;"})", "A"},
  };
  for (const auto& c : cases) {
    QoraConfigFile config;
    ASSERT_TRUE(config.LoadConfig(WriteConfig(c.json))) << c.label;
    EXPECT_EQ(config.dbServerName, c.server) << c.label;
  }

  QoraConfigFile empty;
  ASSERT_TRUE(empty.LoadConfig(WriteConfig("{}")));
  EXPECT_EQ(empty.webPort, 0u);
  EXPECT_EQ(empty.versionNumber, 0);
  EXPECT_EQ(empty.dbConnectionPoolSize, 0u);
  EXPECT_EQ(empty.logLevel, "");
  EXPECT_EQ(empty.patientRootDir, L"");
  EXPECT_EQ(empty.dbBackupTime, "");
  EXPECT_EQ(empty.dbBackupKeepCount, 0u);
  EXPECT_EQ(empty.dbBackupDir, L"DBbackup");
  EXPECT_FALSE(empty.enableDicom);
}

// Files that fail: the load reports it with a log line of its own instead
// of an exception, and no setting changes but the remembered path.
TEST_F(QoraConfigTest, TableOfFilesThatFail) {
  const struct {
    const char* label;
    const char* json;  // null: no file at all
    const char* logged;
  } cases[] = {
      {"missing file", nullptr, "Failed to load json file (error code = Failed to open file)."},
      {"not JSON", "{\"webPort\": ", "Failed to load json file (error code = "},
      {"number as text", R"({"webPort": "9002"})", "\"webPort\""},
      {"negative unsigned", R"({"dbConnectionPoolSize": -1})", "\"dbConnectionPoolSize\""},
      {"signed out of range", R"({"versionNumber": 4294967296})", "\"versionNumber\""},
      {"object as text", R"({"logLevel": {"level": "info"}})", "\"logLevel\""},
      {"array as flag", R"({"enableDicom": [true]})", "\"enableDicom\""},
      {"text as backup object", R"({"dbBackup": "daily"})", "\"dbBackup\""},
      {"text as keep count", R"({"dbBackup": {"keepCount": "7"}})", "\"dbBackup.keepCount\""},
      {"array document", "[1, 2]", "top level is not a JSON object"},
      {"text document", "\"config\"", "top level is not a JSON object"},
      {"wrong type after good keys", R"({"webPort": 1, "patientRootDir": []})", "\"patientRootDir\""},
      {"wrong server name type", R"({"dbServerName": []})", "\"dbServerName\""},
  };
  for (const auto& c : cases) {
    const std::wstring path = c.json != nullptr ? WriteConfig(c.json) : dir_.Wide("absent.json");
    QoraConfigFile config;
    const QoraConfigFile before = config;
    CapturedLog log;
    bool loaded = true;
    EXPECT_NO_THROW(loaded = config.LoadConfig(path)) << c.label;
    EXPECT_FALSE(loaded) << c.label;
    EXPECT_TRUE(HasLine(log, "ERROR|qora_config.cpp:", c.logged)) << c.label;
    EXPECT_TRUE(config == before) << c.label;
    EXPECT_EQ(config.webPort, 9002u) << c.label;
    EXPECT_EQ(config.filePath, path) << c.label;
  }
}

TEST_F(QoraConfigTest, LoadThenSaveDropsTheConnectionStringAndCors) {
  const std::wstring path = WriteConfig(R"({
    "dbBackup": {"time": "01:00:00", "keepCount": 3}, "versionNumber": 5, "webPort": 9100,
    "logLevel": "warn", "dbConnectionPoolSize": 2,
    "dbConnectionString": "Driver={ODBC Driver 13 for SQL Server};Server=box\\VAVIVIRAZO;Trusted_Connection=Yes;",
    "workerThreadNumber": 8, "patientRootDir": "E:\\Z\u00fcrich", "acquisitionCharacterSet": "unicode",
    "enableDicom": true, "enableCors": true
  })");
  QoraConfigFile loaded;
  ASSERT_TRUE(loaded.LoadConfig(path));
  ASSERT_TRUE(loaded.SaveConfig());

  Json::Value saved;
  ASSERT_TRUE(base::ReadJsonFile(path, saved, nullptr));
  EXPECT_EQ(saved.getMemberNames(),
            (std::vector<std::string>{"acquisitionCharacterSet", "dbBackup", "dbConnectionPoolSize",
                                      "dbServerName", "enableDicom", "logLevel", "patientRootDir",
                                      "versionNumber", "webPort", "workerThreadNumber"}));
  EXPECT_EQ(saved["dbServerName"].asString(), "box\\VAVIVIRAZO");
  EXPECT_EQ(saved["dbBackup"]["keepCount"].asUInt(), 3u);
  EXPECT_EQ(saved["versionNumber"].asInt(), 5);
  EXPECT_EQ(base::Utf8ToWide(saved["patientRootDir"].asString()), L"E:\\Z\u00fcrich");
  EXPECT_NE(testing_support::ReadFile(dir_.path() / "config.json").find("\n  \"dbBackup\""),
            std::string::npos);

  QoraConfigFile reloaded;
  ASSERT_TRUE(reloaded.LoadConfig(path));
  EXPECT_FALSE(reloaded.enableCors);
  reloaded.enableCors = true;
  EXPECT_TRUE(reloaded == loaded);
}

TEST_F(QoraConfigTest, SaveWithoutAPathFails) {
  QoraConfigFile config;
  EXPECT_FALSE(config.SaveConfig());
}

TEST_F(QoraConfigTest, EqualityIgnoresVersionAndPathOnly) {
  QoraConfigFile a;
  QoraConfigFile b;
  b.versionNumber = 9;
  b.filePath = L"elsewhere.json";
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  b.enableCors = true;
  EXPECT_TRUE(a != b);
  b = a;
  b.dbBackupDir = L"x";
  EXPECT_TRUE(a != b);
}

TEST(QoraConfigInstanceTest, OneObjectEvenUnderConcurrentFirstCalls) {
  std::vector<QoraConfigFile*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < seen.size(); ++k) {
    threads.emplace_back([&seen, k] { seen[k] = QoraConfigFile::Instance(); });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (QoraConfigFile* instance : seen) EXPECT_EQ(instance, seen[0]);
  EXPECT_EQ(QoraConfigFile::Instance(), seen[0]);
}

TEST(ExtractServerNameTest, ReadsTheFirstServerValue) {
  const struct {
    const char* text;
    const char* server;
  } cases[] = {
      {"Driver={ODBC Driver 13 for SQL Server};Server=HOST\\VAVIVIRAZO;Trusted_Connection=Yes;",
       "HOST\\VAVIVIRAZO"},
      {"Driver={x};Server=HOST", "HOST"},
      {"Server=;Uid=sa;", ""},
      {"Server=A;Server=B;", "A"},
      {"server=HOST;", ""},  // the key is case-sensitive
      {"Driver={x};", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(config::ExtractServerName(c.text), c.server) << c.text;
}

TEST(IsLocalDefaultSqlInstanceTest, CaseTable) {
  const std::wstring machine = base::GetHostName();
  const struct {
    std::wstring name;
    bool local_default;
  } cases[] = {
      {L"localhost\\VAVIVIRAZO", true},
      {L"localhost\\vavivirazo", true},
      {L"LOCALHOST\\VaViViRaZo", true},
      {L"127.0.0.1\\VAVIVIRAZO", true},
      {machine + L"\\VAVIVIRAZO", true},
      {L"localhost\\OTHER", false},
      {L"localhost\\VAVIVIRAZO2", false},
      {L"localhost", false},
      {L"VAVIVIRAZO", false},
      {L"localhost\\\\VAVIVIRAZO", false},  // a doubled backslash
      {L"localhost\\VAVIVIRAZO\\", false},
      {L"\\VAVIVIRAZO", false},  // no host
      {L"localhost/VAVIVIRAZO", false},
      {L"other-machine.invalid\\VAVIVIRAZO", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config::IsLocalDefaultSqlInstance(c.name), c.local_default)
        << base::WideToUtf8(c.name);
  }
}

TEST(MakeDbBackupDirTest, JoinsTheRootWithDBbackup) {
  EXPECT_EQ(config::MakeDbBackupDir(L""), L"DBbackup");
  // Written with the system's separators: backslashes throughout on Windows.
  EXPECT_EQ(config::MakeDbBackupDir(L"C:\\root"), base::WithSystemSeparators(L"C:\\root/DBbackup"));
  EXPECT_EQ(config::MakeDbBackupDir(L"C:/root"), base::WithSystemSeparators(L"C:/root/DBbackup"));
  EXPECT_EQ(config::MakeDbBackupDir(L"C:\\root\\"), L"C:\\root\\DBbackup");
}

}  // namespace
