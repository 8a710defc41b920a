#pragma once

// Tests against the SQL Server stand-in through the real stack: soci's ODBC
// backend, the unixODBC driver manager and the project's driver, over an
// instance made in a temporary machine folder.

#include <string>

#include <gtest/gtest.h>

#include "platform/sqlserver/instance_settings.h"
#include "support/machine_dir.h"
#include "support/temp_dir.h"

namespace database_testing {

// The server name the system is configured with by default.
extern const wchar_t kServerName[];

class SqlServerTest : public ::testing::Test {
 protected:
  // Creates the instance VAVIVIRAZO with "QORA" and "Migration", accepting
  // the logins that `settings` name.
  void CreateInstance(const platform::sqlserver::InstanceSettings& settings);
  // An instance that accepts Windows authentication only.
  void CreateTrustedInstance();

  testing_support::MachineDir root_;
  // unixODBC finds the driver through the build's odbcinst.ini.
  testing_support::ScopedEnv odbcsysini_{"ODBCSYSINI", KESTREL_ODBCSYSINI_DIR};
};

}  // namespace database_testing
