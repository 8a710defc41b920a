#include "database/dao_test_base.h"

#include <memory>
#include <vector>

#include "database/session_factory.h"
#include "database/sql_server_test_base.h"
#include "platform/sqlserver/instance_create.h"
#include "support/machine_dir.h"

namespace database_testing {

namespace {

// The machine folder of the process's instance, kept until the process ends.
struct ProcessInstance {
  testing_support::MachineDir machine;
  testing_support::ScopedEnv odbcsysini{"ODBCSYSINI", KESTREL_ODBCSYSINI_DIR};
};

std::unique_ptr<ProcessInstance>& Instance() {
  static std::unique_ptr<ProcessInstance> instance;
  return instance;
}

soci::connection_pool& Pool(const std::string& database) {
  soci::connection_pool* pool = database::SessionFactory::Instance()->GetConnectionPool(database);
  if (pool == nullptr) throw std::runtime_error("no pool " + database);
  return *pool;
}

}  // namespace

void DaoTest::SetUpTestSuite() {
  if (Instance()) return;
  Instance() = std::make_unique<ProcessInstance>();
  platform::sqlserver::InstanceSettings settings;
  settings.windows_authentication = true;
  std::vector<std::string> created;
  std::string error;
  ASSERT_TRUE(platform::sqlserver::CreateInstance("VAVIVIRAZO", settings, &created, &error))
      << error;
  database::SessionFactory* factory = database::SessionFactory::Instance();
  ASSERT_TRUE(factory->Init(1, kServerName, "QORA"));
  ASSERT_TRUE(factory->Init(1, kServerName, "Migration"));
}

void DaoTest::SetUp() {
  ASSERT_TRUE(Instance()) << "the instance was not made";
  Execute("QORA", "DELETE FROM patient_dir");
  Execute("QORA", "DELETE FROM patient");
  Execute("QORA", "DELETE FROM image_repo");
  Execute("Migration", "DELETE FROM history");
}

void DaoTest::Execute(const std::string& database, const std::string& sql) {
  soci::session session(Pool(database));
  session << sql;
}

int DaoTest::QueryInt(const std::string& database, const std::string& sql) {
  soci::session session(Pool(database));
  int value = -1;
  session << sql, soci::into(value);
  return value;
}

}  // namespace database_testing
