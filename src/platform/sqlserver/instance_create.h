#pragma once

// Creates instances of the SQL Server stand-in.

#include <string>
#include <vector>

#include "platform/sqlserver/instance_settings.h"

namespace platform {
namespace sqlserver {

// The databases every instance holds, with the SQL that creates each.
struct DatabaseSchema {
  const char* name;
  const char* sql;
};
const std::vector<DatabaseSchema>& InstanceDatabases();

// Creates the instance (or completes an existing one): its folder, its login
// settings (always rewritten) and each database of InstanceDatabases() that
// it lacks. Databases that exist are kept as they are. `created` receives the
// names of the databases made by this call.
bool CreateInstance(const std::string& instance, const InstanceSettings& settings,
                    std::vector<std::string>* created, std::string* error);

// Creates a new SQLite database file and runs `schema_sql` in it; a failed
// creation leaves no file behind.
bool CreateDatabaseFile(const std::string& file, const char* schema_sql, std::string* error);

}  // namespace sqlserver
}  // namespace platform
