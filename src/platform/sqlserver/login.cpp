#include "platform/sqlserver/login.h"

#include "platform/sqlserver/ascii_text.h"
#include "platform/sqlserver/connection_string.h"
#include "platform/sqlserver/instance_layout.h"
#include "platform/sqlserver/instance_settings.h"

namespace platform {
namespace sqlserver {

namespace {

const char kWindowsUser[] = "NT AUTHORITY\\SYSTEM";
const char kSaLogin[] = "sa";

const char kUnreachable[] =
    "A network-related or instance-specific error has occurred while establishing a connection "
    "to SQL Server. Server is not found or not accessible. Check if instance name is correct and "
    "if SQL Server is configured to allow remote connections.";

std::string Value(const std::map<std::string, std::string>& pairs, const std::string& key) {
  const auto it = pairs.find(key);
  return it == pairs.end() ? std::string() : it->second;
}

bool Refuse(DiagRecord* error, const DiagRecord& record) {
  *error = record;
  return false;
}

}  // namespace

bool LogIn(const std::map<std::string, std::string>& pairs, Login* login, DiagRecord* error) {
  login->server = Value(pairs, "server");
  const ServerName name = ParseServerName(login->server);
  if (!IsLocalServerHost(name.host)) return Refuse(error, ServerError("08001", 53, kUnreachable));
  login->instance_folder = FindInstanceFolder(name.instance);
  if (login->instance_folder.empty()) return Refuse(error, ServerError("08001", -1, kUnreachable));

  InstanceSettings settings;
  std::string reason;
  if (!ReadInstanceSettings(login->instance_folder, &settings, &reason)) {
    return Refuse(error, DriverError("08001", "The instance's login settings are unreadable: " + reason));
  }
  if (IsYes(Value(pairs, "trusted_connection"))) {
    if (!settings.windows_authentication) {
      return Refuse(error, ServerError("28000", 18452,
                                       "Login failed. The login is from an untrusted domain and "
                                       "cannot be used with Windows authentication."));
    }
    login->user = kWindowsUser;
    return true;
  }
  const std::string user = Value(pairs, "uid");
  // Logins ignore case under the default collation; passwords never do.
  if (!EqualsIgnoringCase(user, kSaLogin) || settings.sa_password.empty() ||
      Value(pairs, "pwd") != settings.sa_password) {
    return Refuse(error, ServerError("28000", 18456, "Login failed for user '" + user + "'."));
  }
  login->user = kSaLogin;
  return true;
}

}  // namespace sqlserver
}  // namespace platform
