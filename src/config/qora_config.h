#pragma once

// The imaging server's JSON configuration "config.json", read into one
// process-wide object.

#include <cstdint>
#include <string>

namespace config {

class QoraConfigFile {
 public:
  // Callers use Instance(); a separate object only holds a copy of the
  // settings, as a comparison or a failed load needs.
  QoraConfigFile() = default;

  // The single object, created with the defaults on first use (safely when
  // several threads ask at once) and never deleted.
  static QoraConfigFile* Instance();

  // Reads the file into the fields; a key the file lacks reads as 0, empty
  // or false. Remembers the path in `filePath` even when the load fails.
  // Fails, with a log line and every other field unchanged, when the file
  // cannot be read or parsed or a value cannot be converted to its field.
  bool LoadConfig(const std::wstring& path);

  // Writes the fields to `filePath` (two-blank indentation). The connection
  // string and "enableCors" are not written.
  bool SaveConfig();

  // Every field but versionNumber and filePath.
  bool operator==(const QoraConfigFile& other) const;
  bool operator!=(const QoraConfigFile& other) const { return !(*this == other); }

  uint32_t webPort = 9002;
  int32_t versionNumber = 1;
  uint32_t dbConnectionPoolSize = 10;
  std::string dbServerName = "localhost\\VAVIVIRAZO";  // UTF-8
  uint32_t workerThreadNumber = 4;
  std::string logLevel = "info";
  std::wstring patientRootDir = L"C:/Users/Public/Documents/Halvorn/Lumaro/PatientRoot";
  std::string acquisitionCharacterSet = "unicode";
  bool enableDicom = false;
  bool enableCors = false;
  std::string dbBackupTime = "12:00:00";
  std::wstring dbBackupDir;  // patientRootDir joined with "DBbackup" by a load
  uint32_t dbBackupKeepCount = 15;
  std::wstring filePath;  // the path given to the last load
};

// Whether `server_name` is "<host>\VAVIVIRAZO" (instance name in any ASCII
// case) with a host that denotes this machine.
bool IsLocalDefaultSqlInstance(const std::wstring& server_name);

// The value of the first "Server=" of an ODBC connection string, up to the
// next ';' or the end of the text; empty when there is no "Server=".
std::string ExtractServerName(const std::string& connection_string);

// The database backup folder of a patient root: the root joined with
// "DBbackup", written with the system's separators.
std::wstring MakeDbBackupDir(const std::wstring& patient_root);

}  // namespace config
