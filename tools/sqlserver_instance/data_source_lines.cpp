/*
 * Builds the text shown after an instance is created: an odbc.ini section, then one isql and one
 * iusql line. Each command line is prefixed with WINHOST_ROOT and ODBCSYSINI assignments, and
 * every variable value passes through ShellWord. An instance that accepts neither login gets a
 * single sentence instead.
 */
#include "data_source_lines.h"

#include <sstream>

namespace sqlserver_instance_tool {

namespace {

const char kDriverName[] = "ODBC Driver 13 for SQL Server";

bool IsPlainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string("_-./:@%+,=").find(c) != std::string::npos;
}

}  // namespace

std::string ShellWord(const std::string& text) {
  // Empty text is not plain, so it comes out as '' and still counts as one word.
  bool plain = !text.empty();
  for (char c : text) plain = plain && IsPlainShellCharacter(c);
  if (plain) return text;
  std::string quoted = "'";
  // Each quote closes the quoting, adds an escaped quote and reopens it: "it's" gives 'it'\''s',
  // and "a b" gives 'a b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string DataSourceLines(const std::string& instance, const platform::sqlserver::InstanceSettings& settings,
                            const std::string& winhost_root, const std::string& odbcsysini) {
  std::ostringstream out;
  if (!settings.windows_authentication && settings.sa_password.empty()) {
    out << "The instance accepts no login: give --trusted yes or --sa-password to reach it.\n";
    return out.str();
  }
  // Windows authentication needs no password on the command line; the DSN
  // asks for it whenever the instance accepts it.
  const bool trusted = settings.windows_authentication;
  out << "To reach it with unixODBC's isql and iusql, add this data source to "
      << odbcsysini << "/odbc.ini (or ~/.odbc.ini):\n"
      << "[" << instance << "]\n"
      << "Driver=" << kDriverName << "\n"
      << "Server=localhost\\" << instance << "\n"
      << "Trusted_Connection=" << (trusted ? "Yes" : "No") << "\n"
      << "and run:\n";
  const std::string environment =
      "WINHOST_ROOT=" + ShellWord(winhost_root) + " ODBCSYSINI=" + ShellWord(odbcsysini) + " ";
  // The leading space sets the login apart from the instance word; with Windows authentication the
  // login is left out.
  const std::string login = trusted ? "" : " sa " + ShellWord(settings.sa_password);
  for (const char* program : {"isql", "iusql"}) {
    out << environment << program << " -v " << ShellWord(instance) << login << "\n";
  }
  return out.str();
}

}  // namespace sqlserver_instance_tool
