// QoraDbBackup: backs up the imaging server's database. Called as
//   QoraDbBackup.exe --Backup
// It copies the database "QORA" of the local SQL Server stand-in instance
// "VAVIVIRAZO" ($WINHOST_ROOT/sqlserver/) to
//   <common application data>/PQ/Lumaro/DbBackup/QORA_<YYYYMMDDTHHMMSS>.db
// and writes the outcome to "db_backup_result.json" in the server's log
// folder (<common application data>/PQ/Lumaro/log): {"errorCode": 0 on
// success, "errorMsg": a sentence for the report}. Exit code 0 on success,
// 1 when the backup failed, 2 for a bad command line.

#include <ctime>
#include <iostream>
#include <string>

#include <json/value.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/json_util.h"
#include "base/path.h"
#include "base/product_util.h"
#include "platform/sqlserver/instance_layout.h"
#include "qora_db_backup/sqlite_backup.h"

namespace {

const char kTool[] = "QoraDbBackup";
const char kInstance[] = "VAVIVIRAZO";
const char kDatabase[] = "QORA";

enum ResultCode {
  kOk = 0,
  kNoInstance = 1,
  kNoDatabase = 2,
  kNoBackupFolder = 3,
  kBackupFailed = 4,
};

struct Outcome {
  int code = kOk;
  std::string message;
};

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
  return text;
}

// <data>/PQ/Lumaro/DbBackup, created when missing; empty on failure.
std::string BackupFolder(std::string& error) {
  const std::wstring pq = base::GetPqDataDir();
  if (pq.empty()) {
    error = "the common application-data folder is unknown";
    return std::string();
  }
  const std::string folder =
      base::JoinPath(base::JoinPath(base::WideToUtf8(pq), "Lumaro"), "DbBackup");
  if (!base::EnsureDirectories(folder, &error)) {
    return std::string();
  }
  return folder;
}

// A name not taken yet: QORA_<stamp>.db, else QORA_<stamp>_1.db, ...
std::string BackupPath(const std::string& folder) {
  const std::string stem = base::JoinPath(folder, std::string(kDatabase) + "_" + TimeStamp());
  std::string path = stem + ".db";
  for (int i = 1; base::PathExists(path); ++i) path = stem + "_" + std::to_string(i) + ".db";
  return path;
}

Outcome Backup() {
  namespace sql = platform::sqlserver;
  const std::string instance = sql::FindInstanceFolder(kInstance);
  if (instance.empty()) {
    return {kNoInstance, std::string("SQL Server instance ") + kInstance + " not found under " +
                             sql::InstancesRoot()};
  }
  const std::string database = sql::FindDatabaseFile(instance, kDatabase);
  if (database.empty()) {
    return {kNoDatabase,
            std::string("Database ") + kDatabase + " not found in instance " + kInstance};
  }
  std::string error;
  const std::string folder = BackupFolder(error);
  if (folder.empty()) return {kNoBackupFolder, "Cannot create the backup folder: " + error};
  const std::string target = BackupPath(folder);
  if (!qora_backup::BackupDatabase(database, target, error)) {
    return {kBackupFailed, std::string("Backup of database ") + kDatabase + " failed: " + error};
  }
  return {kOk, std::string("Database ") + kDatabase + " backed up to " + target};
}

bool WriteResult(const Outcome& outcome) {
  const std::wstring path = base::GetDbBackupResultFilePath();
  Json::Value result(Json::objectValue);
  result["errorCode"] = outcome.code;
  result["errorMsg"] = outcome.message;
  if (!path.empty() && base::WriteJsonFile(path, result)) return true;
  std::cerr << kTool << ": cannot write the result file "
            << (path.empty() ? std::string("(no log folder)") : base::WideToUtf8(path)) << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) != "--Backup") {
    std::cerr << kTool << ": expected the single argument --Backup\n"
              << "usage: " << kTool << " --Backup\n";
    return 2;
  }
  const Outcome outcome = Backup();
  (outcome.code == kOk ? std::cout : std::cerr) << kTool << ": " << outcome.message << "\n";
  const bool written = WriteResult(outcome);
  return outcome.code == kOk && written ? 0 : 1;
}
