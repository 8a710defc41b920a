#pragma once

// Where the SQL Server stand-in keeps its instances: one folder per instance
// under $WINHOST_ROOT/sqlserver/, holding the login settings and one SQLite
// file per database.

#include <string>

namespace platform {
namespace sqlserver {

// The parts of a `Server=` value such as "localhost\VAVIVIRAZO",
// "tcp:host,1433" or "." (the default instance).
struct ServerName {
  std::string host;
  std::string instance;  // "MSSQLSERVER" for the default instance
};

ServerName ParseServerName(const std::string& server);

// True for the names by which a client reaches a server on its own machine.
bool IsLocalServerHost(const std::string& host);

// The instance's folder name: characters that a folder name cannot safely
// hold become '_'.
std::string InstanceFolderName(const std::string& instance);

// $WINHOST_ROOT/sqlserver
std::string InstancesRoot();

// The folder of an existing instance, found ignoring ASCII case as SQL Server
// matches instance names; empty when there is none.
std::string FindInstanceFolder(const std::string& instance);

// The folder a new instance gets.
std::string NewInstanceFolder(const std::string& instance);

// The SQLite file of a database, named after the database.
std::string DatabaseFileName(const std::string& database);

// The file of an existing database of the instance, found ignoring ASCII case
// as the server's default collation compares database names; empty when the
// instance has no such database.
std::string FindDatabaseFile(const std::string& instance_folder, const std::string& database);

}  // namespace sqlserver
}  // namespace platform
