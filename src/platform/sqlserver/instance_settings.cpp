#include "platform/sqlserver/instance_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sqlserver/ascii_text.h"

namespace platform {
namespace sqlserver {

const char kSettingsFileName[] = "instance.ini";

namespace {

const char kWindowsAuthentication[] = "windows_authentication";
const char kSaPassword[] = "sa_password";

std::string SettingsPath(const std::string& instance_folder) {
  return (std::filesystem::path(instance_folder) / kSettingsFileName).string();
}

bool ParseYesNo(const std::string& text, bool* value) {
  if (text == "yes") {
    *value = true;
    return true;
  }
  if (text == "no") {
    *value = false;
    return true;
  }
  return false;
}

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

}  // namespace

bool ReadInstanceSettings(const std::string& instance_folder, InstanceSettings* settings,
                          std::string* error) {
  const std::string path = SettingsPath(instance_folder);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot read " + path);
  InstanceSettings read;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    const size_t equals = line.find('=');
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (equals == std::string::npos) return Fail(error, where + "expected name=value");
    const std::string name = TrimBlanks(line.substr(0, equals));
    const std::string value = line.substr(equals + 1);
    if (name == kWindowsAuthentication) {
      if (!ParseYesNo(TrimBlanks(value), &read.windows_authentication)) {
        return Fail(error, where + "windows_authentication must be yes or no");
      }
    } else if (name == kSaPassword) {
      read.sa_password = value;  // blanks may belong to the password
    } else {
      return Fail(error, where + "unknown setting '" + name + "'");
    }
  }
  *settings = read;
  return true;
}

bool WriteInstanceSettings(const std::string& instance_folder, const InstanceSettings& settings,
                           std::string* error) {
  const std::string path = SettingsPath(instance_folder);
  if (settings.sa_password.find_first_of("\r\n") != std::string::npos) {
    return Fail(error, "the sa password cannot hold a line break");
  }
  std::ostringstream text;
  text << "# Logins that this SQL Server stand-in instance accepts.\n"
       << kWindowsAuthentication << '=' << (settings.windows_authentication ? "yes" : "no") << '\n'
       << kSaPassword << '=' << settings.sa_password << '\n';
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text.str();
  out.close();
  if (!out) return Fail(error, "cannot write " + path);
  return true;
}

}  // namespace sqlserver
}  // namespace platform
