#include "platform/sqlserver/instance_layout.h"


#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/network.h"
#include "platform/sqlserver/ascii_text.h"
#include "platform/winhost.h"

namespace fs = std::filesystem;

namespace platform {
namespace sqlserver {

namespace {

const char kDefaultInstance[] = "MSSQLSERVER";
const char kDatabaseExtension[] = ".sqlite";

// Drops a network-library prefix ("tcp:", "np:", "lpc:", "admin:").
std::string StripProtocol(const std::string& server) {
  static const char* const kPrefixes[] = {"tcp:", "np:", "lpc:", "admin:"};
  for (const char* prefix : kPrefixes) {
    const std::string p(prefix);
    if (StartsWithIgnoringCase(server, p)) return server.substr(p.size());
  }
  return server;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, the
// exact name first.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name, fs::file_type type) {
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  if (fs::status(exact, ec).type() == type) return exact.string();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->status(ec).type() == type && EqualsIgnoringCase(it->path().filename().string(), name)) {
      return it->path().string();
    }
  }
  return "";
}

}  // namespace

ServerName ParseServerName(const std::string& server) {
  std::string text = StripProtocol(TrimBlanks(server));
  const size_t comma = text.find(',');  // a port number follows the comma
  if (comma != std::string::npos) text = TrimBlanks(text.substr(0, comma));
  ServerName name;
  const size_t slash = text.find('\\');
  if (slash == std::string::npos) {
    name.host = text;
    name.instance = kDefaultInstance;
  } else {
    name.host = TrimBlanks(text.substr(0, slash));
    name.instance = TrimBlanks(text.substr(slash + 1));
    if (name.instance.empty()) name.instance = kDefaultInstance;
  }
  return name;
}

bool IsLocalServerHost(const std::string& host) {
  static const char* const kLocalNames[] = {"", ".", "(local)", "localhost", "127.0.0.1", "::1"};
  for (const char* local : kLocalNames) {
    if (EqualsIgnoringCase(host, local)) return true;
  }
  const std::string full = GetHostName();
  if (full.empty()) return false;
  return EqualsIgnoringCase(host, full) || EqualsIgnoringCase(host, full.substr(0, full.find('.')));
}

std::string InstanceFolderName(const std::string& instance) {
  std::string name;
  for (char c : instance) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '$' || c == '#';
    name.push_back(safe ? c : '_');
  }
  return name.empty() ? std::string(kDefaultInstance) : name;
}

std::string InstancesRoot() { return (fs::path(WinhostRoot()) / "sqlserver").string(); }

std::string FindInstanceFolder(const std::string& instance) {
  return FindEntryIgnoringCase(InstancesRoot(), InstanceFolderName(instance), fs::file_type::directory);
}

std::string NewInstanceFolder(const std::string& instance) {
  return (fs::path(InstancesRoot()) / InstanceFolderName(instance)).string();
}

std::string DatabaseFileName(const std::string& database) { return database + kDatabaseExtension; }

std::string FindDatabaseFile(const std::string& instance_folder, const std::string& database) {
  // A name that could leave the instance folder names no database.
  if (database.empty() || database.find_first_of("/\\") != std::string::npos || database == "." ||
      database == "..") {
    return "";
  }
  return FindEntryIgnoringCase(instance_folder, DatabaseFileName(database), fs::file_type::regular);
}

}  // namespace sqlserver
}  // namespace platform
