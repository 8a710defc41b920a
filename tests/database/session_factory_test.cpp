#include "database/session_factory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>

#include "base/captured_log.h"
#include "database/sql_server_test_base.h"

namespace {

using database_testing::kServerName;
using testing_support::CapturedLog;

const char kPassword[] = "qz@Marlow";

// A factory of the test's own: the process-wide one keeps its pools.
class Factory : public database::SessionFactory {
 public:
  Factory() = default;
};

// The log lines without their source line numbers: "LEVEL|function|message".
std::vector<std::string> Messages(const CapturedLog& log) {
  std::vector<std::string> messages;
  for (const std::string& line : log.Lines()) {
    const size_t location = line.find('|');
    const size_t function = line.find('|', location + 1);
    messages.push_back(line.substr(0, location) + line.substr(function));
  }
  return messages;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

void ExpectNoPassword(const CapturedLog& log) {
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }
}

// Every session of the pool is connected and on its database.
void ExpectSessionsOnQora(soci::connection_pool* pool, size_t size) {
  ASSERT_NE(pool, nullptr);
  std::vector<std::unique_ptr<soci::session>> leased;
  for (size_t i = 0; i < size; ++i) {
    leased.push_back(std::make_unique<soci::session>(*pool));
    int count = -1;
    *leased.back() << "SELECT COUNT(*) FROM patient_dir", soci::into(count);
    EXPECT_EQ(count, 0);
  }
}

TEST(ConnectionStringTest, IsBuiltAsTheDriverExpectsIt) {
  EXPECT_EQ(database::BuildConnectionString(kServerName, true),
            "Driver={ODBC Driver 13 for SQL Server};Server=localhost\\VAVIVIRAZO;"
            "Trusted_Connection=Yes;");
  EXPECT_EQ(database::BuildConnectionString(kServerName, false),
            "Driver={ODBC Driver 13 for SQL Server};Server=localhost\\VAVIVIRAZO;"
            "Uid=sa;Pwd=qz@Marlow;");
  // The ANSI code page (1252 here) has no Japanese: its replacement is '?'.
  EXPECT_EQ(database::BuildConnectionString(L"Zo\u00eb\\\u65e5\u672c", true),
            "Driver={ODBC Driver 13 for SQL Server};Server=Zo\xEB\\??;Trusted_Connection=Yes;");
}

TEST(ConnectionStringTest, ParametersNeverPrompt) {
  const soci::connection_parameters parameters =
      database::MakeOdbcConnectionParameters("Driver={x};Server=y;");
  EXPECT_EQ(parameters.get_factory(), soci::factory_odbc());
  EXPECT_EQ(parameters.get_connect_string(), "Driver={x};Server=y;");
  std::string completion;
  ASSERT_TRUE(parameters.get_option("odbc.driver_complete", completion));
  EXPECT_EQ(completion, "0");
}

class SessionFactoryTest : public database_testing::SqlServerTest {
 protected:
  platform::sqlserver::InstanceSettings Logins(bool trusted, const std::string& sa_password) {
    platform::sqlserver::InstanceSettings settings;
    settings.windows_authentication = trusted;
    settings.sa_password = sa_password;
    return settings;
  }

  Factory factory_;
};

TEST_F(SessionFactoryTest, WindowsAuthenticationAccepted) {
  CreateInstance(Logins(true, kPassword));
  CapturedLog log;
  ASSERT_TRUE(factory_.Init(1, kServerName, "QORA"));
  EXPECT_EQ(Messages(log),
            (std::vector<std::string>{"INFO|database::SessionFactory::Init|"
                                      "Init connection pool with windows authentication "
                                      "successfully."}));
  ExpectSessionsOnQora(factory_.GetConnectionPool("QORA"), 1);
  EXPECT_EQ(factory_.GetConnectionPool("qora"), nullptr);
  EXPECT_EQ(factory_.GetConnectionPool("Migration"), nullptr);
}

TEST_F(SessionFactoryTest, WindowsAuthenticationRefusedThenSqlLogin) {
  CreateInstance(Logins(false, kPassword));
  CapturedLog log;
  ASSERT_TRUE(factory_.Init(1, kServerName, "QORA"));
  const std::vector<std::string> messages = Messages(log);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(StartsWith(messages[0],
                         "ERROR|database::SessionFactory::InitConnectionPool|"
                         "Failed to open pool sessions: "))
      << messages[0];
  EXPECT_NE(messages[0].find("28000"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1],
            "INFO|database::SessionFactory::Init|"
            "Init connection pool with SQL server authentication successfully.");
  ExpectNoPassword(log);
  ExpectSessionsOnQora(factory_.GetConnectionPool("QORA"), 1);
}

TEST_F(SessionFactoryTest, BothLoginsRefused) {
  CreateInstance(Logins(false, "another password"));
  CapturedLog log;
  EXPECT_FALSE(factory_.Init(1, kServerName, "QORA"));
  const std::vector<std::string> messages = Messages(log);
  ASSERT_EQ(messages.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(StartsWith(messages[i], "ERROR|database::SessionFactory::InitConnectionPool|"
                                        "Failed to open pool sessions: "))
        << messages[i];
    EXPECT_NE(messages[i].find("28000"), std::string::npos) << messages[i];
  }
  EXPECT_EQ(messages[2], "ERROR|database::SessionFactory::Init|Failed to init connection pool.");
  ExpectNoPassword(log);
  EXPECT_EQ(factory_.GetConnectionPool("QORA"), nullptr);

  // A failed attempt leaves no trace: once the server lets the login in,
  // the next Init starts afresh.
  CreateInstance(Logins(true, ""));
  EXPECT_TRUE(factory_.Init(1, kServerName, "QORA"));
  ExpectSessionsOnQora(factory_.GetConnectionPool("QORA"), 1);
}

TEST_F(SessionFactoryTest, MissingDatabaseRegistersNothing) {
  CreateInstance(Logins(true, kPassword));
  CapturedLog log;
  EXPECT_FALSE(factory_.Init(1, kServerName, "Archive"));
  const std::vector<std::string> messages = Messages(log);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0].find("Failed to open pool sessions: "), std::string::npos);
  EXPECT_NE(messages[0].find("Database 'Archive' does not exist"), std::string::npos)
      << messages[0];
  EXPECT_EQ(factory_.GetConnectionPool("Archive"), nullptr);
}

TEST_F(SessionFactoryTest, UnreachableServer) {
  CreateTrustedInstance();
  CapturedLog log;
  EXPECT_FALSE(factory_.Init(1, L"localhost\\NOSUCHINSTANCE", "QORA"));
  EXPECT_EQ(Messages(log).back(),
            "ERROR|database::SessionFactory::Init|Failed to init connection pool.");
  EXPECT_EQ(factory_.GetConnectionPool("QORA"), nullptr);
}

TEST_F(SessionFactoryTest, EverySessionOfAPoolIsOnItsDatabase) {
  CreateTrustedInstance();
  ASSERT_TRUE(factory_.Init(2, kServerName, "QORA"));
  ExpectSessionsOnQora(factory_.GetConnectionPool("QORA"), 2);
}

TEST_F(SessionFactoryTest, PoolSizeZeroIsRefused) {
  CreateTrustedInstance();
  CapturedLog log;
  EXPECT_FALSE(factory_.Init(0, kServerName, "QORA"));
  const std::vector<std::string> messages = Messages(log);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_TRUE(StartsWith(messages[0], "ERROR|database::SessionFactory::InitConnectionPool|"
                                      "Failed to construct connection pool: "));
  EXPECT_TRUE(StartsWith(messages[1], "ERROR|database::SessionFactory::InitConnectionPool|"
                                      "Failed to construct connection pool: "));
  EXPECT_EQ(factory_.GetConnectionPool("QORA"), nullptr);
}

TEST_F(SessionFactoryTest, ASecondInitReusesThePool) {
  CreateInstance(Logins(false, kPassword));
  ASSERT_TRUE(factory_.Init(1, kServerName, "QORA"));
  soci::connection_pool* pool = factory_.GetConnectionPool("QORA");

  CapturedLog log;
  // Nothing is opened: neither the size nor the server is looked at.
  EXPECT_TRUE(factory_.Init(3, L"localhost\\NOSUCHINSTANCE", "QORA"));
  EXPECT_EQ(Messages(log),
            (std::vector<std::string>{"INFO|database::SessionFactory::Init|"
                                      "Init connection pool with windows authentication "
                                      "successfully."}));
  EXPECT_EQ(factory_.GetConnectionPool("QORA"), pool);
  EXPECT_TRUE(factory_.InitConnectionPool(1, "not a connection string", "QORA"));

  ASSERT_TRUE(factory_.Init(1, kServerName, "Migration"));
  EXPECT_NE(factory_.GetConnectionPool("Migration"), pool);
}

// Names that would change what the connection string or the USE statement
// says are refused before anything connects.
TEST_F(SessionFactoryTest, RefusesNamesThatChangeTheStatements) {
  CreateTrustedInstance();
  const std::wstring server_names[] = {
      L"localhost\\VAVIVIRAZO;Trusted_Connection=Yes",
      L"localhost\\VAVIVIRAZO;Uid=sa",
      L"{localhost\\VAVIVIRAZO}",
      L"localhost}\\VAVIVIRAZO",
      std::wstring(L"localhost\\VAVIVIRAZO\0x", 22),
  };
  for (const std::wstring& server : server_names) {
    CapturedLog log;
    EXPECT_FALSE(factory_.Init(1, server, "QORA"));
    const std::vector<std::string> messages = Messages(log);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(StartsWith(messages[0], "ERROR|database::SessionFactory::Init|Refused SQL server name"))
        << messages[0];
  }

  const char* database_names[] = {"QORA; DELETE FROM patient", "QORA;", "Mig ration", "[QORA]",
                                  "1QORA", "", "QORA--"};
  for (const char* database : database_names) {
    CapturedLog log;
    EXPECT_FALSE(factory_.Init(1, kServerName, database)) << database;
    for (const std::string& message : Messages(log)) {
      EXPECT_EQ(message.find("Failed to open pool sessions"), std::string::npos) << message;
    }
    EXPECT_EQ(factory_.GetConnectionPool(database), nullptr) << database;
  }
  EXPECT_EQ(factory_.GetConnectionPool("QORA"), nullptr);
}

TEST_F(SessionFactoryTest, TheProcessWideFactoryHoldsItsPools) {
  CreateTrustedInstance();
  database::SessionFactory* factory = database::SessionFactory::Instance();
  EXPECT_EQ(database::SessionFactory::Instance(), factory);
  ASSERT_TRUE(factory->Init(1, kServerName, "Migration"));
  soci::connection_pool* pool = factory->GetConnectionPool("Migration");
  ASSERT_NE(pool, nullptr);
  soci::session session(*pool);
  int count = -1;
  session << "SELECT COUNT(*) FROM history", soci::into(count);
  EXPECT_EQ(count, 0);
}

}  // namespace
