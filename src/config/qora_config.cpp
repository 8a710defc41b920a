#include "config/qora_config.h"

#include <vector>

#include <json/value.h>

#include "base/code_page.h"
#include "base/host_util.h"
#include "base/json_util.h"
#include "base/log.h"
#include "base/path.h"
#include "base/string_util.h"

namespace config {

namespace {

std::string AsString(const Json::Value& value) { return value.asString(); }
uint32_t AsUInt(const Json::Value& value) { return value.asUInt(); }
int32_t AsInt(const Json::Value& value) { return value.asInt(); }
bool AsBool(const Json::Value& value) { return value.asBool(); }
std::wstring AsWide(const Json::Value& value) { return base::Utf8ToWide(value.asString()); }

// Reads one member, a missing one as null. The JSON library throws when a
// value cannot become the field's type (a text for a number, a negative
// number for an unsigned field, an object for a text); that is a failed
// load of its own, named by `label`.
template <typename T>
bool ReadMember(Json::Value& object, const char* key, const char* label,
                T (*convert)(const Json::Value&), T& field) {
  try {
    field = convert(object[key]);
    return true;
  } catch (const Json::Exception& e) {
    LOG_ERROR("Failed to read \"{}\" from the config file: {}", label, e.what());
    return false;
  }
}

template <typename T>
bool ReadMember(Json::Value& object, const char* key, T (*convert)(const Json::Value&),
                T& field) {
  return ReadMember(object, key, key, convert, field);
}

// The members in the order the server reads them; `config` is changed even
// when a later member fails, so the caller reads into a copy.
bool ReadMembers(Json::Value& root, QoraConfigFile& config) {
  if (!root.isObject() && !root.isNull()) {
    LOG_ERROR("Failed to read the config file: its top level is not a JSON object.");
    return false;
  }
  Json::Value& backup = root["dbBackup"];
  if (!backup.isObject() && !backup.isNull()) {
    LOG_ERROR("Failed to read \"dbBackup\" from the config file: it is not a JSON object.");
    return false;
  }
  std::string connection_string;
  bool ok = ReadMember(backup, "time", "dbBackup.time", AsString, config.dbBackupTime) &&
            ReadMember(backup, "keepCount", "dbBackup.keepCount", AsUInt,
                       config.dbBackupKeepCount) &&
            ReadMember(root, "versionNumber", AsInt, config.versionNumber) &&
            ReadMember(root, "webPort", AsUInt, config.webPort) &&
            ReadMember(root, "logLevel", AsString, config.logLevel) &&
            ReadMember(root, "dbConnectionPoolSize", AsUInt, config.dbConnectionPoolSize) &&
            ReadMember(root, "dbConnectionString", AsString, connection_string);
  if (!ok) return false;
  if (!connection_string.empty()) {
    config.dbServerName = ExtractServerName(connection_string);
  } else if (!ReadMember(root, "dbServerName", AsString, config.dbServerName)) {
    return false;
  }
  ok = ReadMember(root, "workerThreadNumber", AsUInt, config.workerThreadNumber) &&
       ReadMember(root, "patientRootDir", AsWide, config.patientRootDir) &&
       ReadMember(root, "acquisitionCharacterSet", AsString, config.acquisitionCharacterSet) &&
       ReadMember(root, "enableDicom", AsBool, config.enableDicom) &&
       ReadMember(root, "enableCors", AsBool, config.enableCors);
  if (!ok) return false;
  config.dbBackupDir = MakeDbBackupDir(config.patientRootDir);
  return true;
}

}  // namespace

QoraConfigFile* QoraConfigFile::Instance() {
  // A function-local static is initialised exactly once even when several
  // threads make the first call together.
  static QoraConfigFile* const instance = new QoraConfigFile();
  return instance;
}

bool QoraConfigFile::LoadConfig(const std::wstring& path) {
  filePath = path;
  Json::Value root;
  std::string errors;
  if (!base::ReadJsonFile(path, root, &errors)) {
    LOG_ERROR("Failed to load json file (error code = {}).", errors);
    return false;
  }
  QoraConfigFile loaded = *this;
  if (!ReadMembers(root, loaded)) return false;
  *this = loaded;
  return true;
}

bool QoraConfigFile::SaveConfig() {
  Json::Value root(Json::objectValue);
  root["dbBackup"]["time"] = dbBackupTime;
  root["dbBackup"]["keepCount"] = Json::UInt(dbBackupKeepCount);
  root["versionNumber"] = Json::Int(versionNumber);
  root["webPort"] = Json::UInt(webPort);
  root["logLevel"] = logLevel;
  root["dbConnectionPoolSize"] = Json::UInt(dbConnectionPoolSize);
  root["dbServerName"] = dbServerName;
  root["workerThreadNumber"] = Json::UInt(workerThreadNumber);
  root["patientRootDir"] = base::WideToUtf8(patientRootDir);
  root["acquisitionCharacterSet"] = acquisitionCharacterSet;
  root["enableDicom"] = enableDicom;
  return base::WriteJsonFile(filePath, root);
}

bool QoraConfigFile::operator==(const QoraConfigFile& other) const {
  return webPort == other.webPort && dbConnectionPoolSize == other.dbConnectionPoolSize &&
         dbServerName == other.dbServerName && workerThreadNumber == other.workerThreadNumber &&
         logLevel == other.logLevel && patientRootDir == other.patientRootDir &&
         acquisitionCharacterSet == other.acquisitionCharacterSet &&
         enableDicom == other.enableDicom && enableCors == other.enableCors &&
         dbBackupTime == other.dbBackupTime && dbBackupDir == other.dbBackupDir &&
         dbBackupKeepCount == other.dbBackupKeepCount;
}

bool IsLocalDefaultSqlInstance(const std::wstring& server_name) {
  // Every backslash splits, so "host\\instance" has an empty middle part.
  std::vector<std::wstring> parts(1);
  for (wchar_t c : server_name) {
    if (c == L'\\') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts.size() == 2 && base::IsLocalHost(parts[0]) &&
         base::AsciiIEquals(parts[1], std::wstring(L"VAVIVIRAZO"));
}

std::string ExtractServerName(const std::string& connection_string) {
  static const std::string kKey = "Server=";
  const size_t key = connection_string.find(kKey);
  if (key == std::string::npos) return std::string();
  const size_t begin = key + kKey.size();
  const size_t end = connection_string.find(';', begin);
  // The last pair of a connection string needs no ';'.
  return connection_string.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::wstring MakeDbBackupDir(const std::wstring& patient_root) {
  return base::WithSystemSeparators(base::JoinPath(patient_root, L"DBbackup"));
}

}  // namespace config
