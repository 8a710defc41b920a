#pragma once

// The logins an instance of the SQL Server stand-in accepts, kept in the
// text file "instance.ini" of the instance folder:
//
//   # comment
//   windows_authentication=yes
//   sa_password=secret
//
// windows_authentication is "yes" or "no" (Trusted_Connection=Yes is accepted
// only with "yes"). sa_password is the password of the SQL Server login "sa",
// taken as written up to the end of its line; when it is empty or missing,
// the SQL Server login is refused.

#include <string>

namespace platform {
namespace sqlserver {

extern const char kSettingsFileName[];

struct InstanceSettings {
  bool windows_authentication = true;
  std::string sa_password;
};

bool ReadInstanceSettings(const std::string& instance_folder, InstanceSettings* settings, std::string* error);

bool WriteInstanceSettings(const std::string& instance_folder, const InstanceSettings& settings,
                           std::string* error);

}  // namespace sqlserver
}  // namespace platform
