#include "platform/sqlserver/instance_create.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "platform/sqlserver/instance_layout.h"
#include "platform/sqlserver/schema_text.h"

namespace fs = std::filesystem;

namespace platform {
namespace sqlserver {

namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

}  // namespace

const std::vector<DatabaseSchema>& InstanceDatabases() {
  static const std::vector<DatabaseSchema> databases = {
      {"QORA", kQoraSchema},
      {"Migration", kMigrationSchema},
  };
  return databases;
}

bool CreateDatabaseFile(const std::string& file, const char* schema_sql, std::string* error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  char* message = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema_sql, nullptr, nullptr, &message);
  const std::string text = message != nullptr ? message : (db != nullptr ? sqlite3_errmsg(db) : "");
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc == SQLITE_OK) return true;
  std::error_code ec;
  fs::remove(file, ec);
  return Fail(error, "cannot create " + file + ": " + text);
}

bool CreateInstance(const std::string& instance, const InstanceSettings& settings,
                    std::vector<std::string>* created, std::string* error) {
  std::string folder = FindInstanceFolder(instance);
  if (folder.empty()) folder = NewInstanceFolder(instance);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Fail(error, "cannot create " + folder + ": " + ec.message());
  if (!WriteInstanceSettings(folder, settings, error)) return false;
  for (const DatabaseSchema& database : InstanceDatabases()) {
    if (!FindDatabaseFile(folder, database.name).empty()) continue;
    const std::string file = (fs::path(folder) / DatabaseFileName(database.name)).string();
    if (!CreateDatabaseFile(file, database.sql, error)) return false;
    if (created != nullptr) created->push_back(database.name);
  }
  return true;
}

}  // namespace sqlserver
}  // namespace platform
