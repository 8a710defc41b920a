#pragma once

// The login step of a connection: which instance the connection string names
// and whether that instance accepts the login it offers.

#include <map>
#include <string>

#include "platform/sqlserver/diagnostics.h"

namespace platform {
namespace sqlserver {

struct Login {
  std::string server;           // as the connection string gave it
  std::string instance_folder;  // the instance's folder
  std::string user;             // "sa", or the Windows login
};

// `pairs` as ParseConnectionString gives them. Trusted_Connection=Yes asks
// for Windows authentication and ignores UID/PWD, as SQL Server does;
// otherwise UID/PWD must name the "sa" login and its password. A server that
// is not on this machine, or an instance that does not exist, cannot be
// reached (08001); a refused login is 28000.
bool LogIn(const std::map<std::string, std::string>& pairs, Login* login, DiagRecord* error);

}  // namespace sqlserver
}  // namespace platform
