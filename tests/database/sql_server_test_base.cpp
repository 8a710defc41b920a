#include "database/sql_server_test_base.h"

#include <vector>

#include "platform/sqlserver/instance_create.h"

namespace database_testing {

const wchar_t kServerName[] = L"localhost\\VAVIVIRAZO";

void SqlServerTest::CreateInstance(const platform::sqlserver::InstanceSettings& settings) {
  std::vector<std::string> created;
  std::string error;
  ASSERT_TRUE(platform::sqlserver::CreateInstance("VAVIVIRAZO", settings, &created, &error)) << error;
}

void SqlServerTest::CreateTrustedInstance() {
  platform::sqlserver::InstanceSettings settings;
  settings.windows_authentication = true;
  CreateInstance(settings);
}

}  // namespace database_testing
