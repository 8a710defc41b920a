// sqlserver_instance: creates an instance of the SQL Server stand-in, with
// the imaging server's databases "QORA" and "Migration" and the logins it
// accepts, under $WINHOST_ROOT/sqlserver/, and prints the data source and
// the isql and iusql command lines that reach it.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "data_source_lines.h"

#include "platform/sqlserver/instance_create.h"
#include "platform/sqlserver/instance_layout.h"
#include "platform/sqlserver/instance_settings.h"
#include "platform/winhost.h"

namespace {

// Printed whole to stdout only for -h or --help; problems print just the short usage line through
// Usage.
const char kUsage[] =
    "usage: sqlserver_instance <instance> [--trusted yes|no] [--sa-password <password>]\n"
    "\n"
    "Creates the SQL Server stand-in instance <instance> (a name such as VAVIVIRAZO,\n"
    "or a server name such as localhost\\VAVIVIRAZO) under $WINHOST_ROOT/sqlserver/\n"
    "with the databases QORA and Migration, or completes an existing instance\n"
    "(databases that exist are kept), and writes the logins it accepts:\n"
    "  --trusted yes|no        accept Windows authentication (default yes)\n"
    "  --sa-password <text>    accept the SQL Server login sa with this password\n"
    "                          (default: none, the sa login is refused)\n"
    "It then prints an odbc.ini data source for the instance and the isql and\n"
    "iusql command lines that reach it through the stand-in driver.\n";

// Every command-line problem exits with 2, so main can return this value as it stands.
int Usage(const std::string& problem) {
  std::cerr << "sqlserver_instance: " << problem << "\n"
            << "usage: sqlserver_instance <instance> [--trusted yes|no] [--sa-password <password>]\n";
  return 2;
}

// The folder of the stand-in's odbcinst.ini: ODBCSYSINI as set, or the build's.
std::string OdbcSysIni() {
  const char* value = std::getenv("ODBCSYSINI");
  // An unset or empty ODBCSYSINI falls back to the build's folder. The path is made absolute
  // against the current directory, so the printed commands still work from elsewhere.
  return std::filesystem::absolute(value != nullptr && *value != '\0' ? value : KESTREL_ODBCSYSINI_DIR).string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string instance;
  platform::sqlserver::InstanceSettings settings;
  // Options and the instance name may come in any order.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--trusted" || arg == "--sa-password") {
      // For example "sqlserver_instance X --trusted" stops here. ++i below uses up the value, so a
      // password starting with '-' is not taken for an option.
      if (i + 1 == args.size()) return Usage(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--sa-password") {
        settings.sa_password = value;
      } else if (value == "yes" || value == "no") {
        // A later --trusted overrides an earlier one, and a later --sa-password replaces the
        // earlier password.
        settings.windows_authentication = value == "yes";
      } else {
        return Usage("--trusted takes yes or no");
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (instance.empty()) {
      instance = arg;
    } else {
      return Usage("more than one instance named");
    }
  }
  // Only the options were given, so there is nothing to create.
  if (instance.empty()) return Usage("no instance named");

  // A server name ("host\instance") names its instance after the backslash.
  const std::string name = instance.find('\\') == std::string::npos
                               ? instance
                               : platform::sqlserver::ParseServerName(instance).instance;
  // Filled with the databases this run created; databases that already exist are kept and not
  // listed.
  std::vector<std::string> created;
  std::string error;
  // Failure exits with 1, apart from the 2 used for command-line problems.
  if (!platform::sqlserver::CreateInstance(name, settings, &created, &error)) {
    std::cerr << "sqlserver_instance: " << error << "\n";
    return 1;
  }
  std::cout << "instance " << name << ": " << platform::sqlserver::FindInstanceFolder(name) << "\n";
  for (const std::string& database : created) std::cout << "created database " << database << "\n";
  // The root is made absolute for the same reason as ODBCSYSINI: the printed environment must hold
  // from any directory.
  std::cout << sqlserver_instance_tool::DataSourceLines(
      name, settings, std::filesystem::absolute(platform::WinhostRoot()).string(), OdbcSysIni());
  return 0;
}
