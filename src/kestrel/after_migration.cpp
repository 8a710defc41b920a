// What follows a successful migration: the archive joins the machine's list
// of migrated archives, and the server's database is backed up when it runs
// in the local default instance. Neither changes the run's result.

#include <string>

#include <json/value.h>

#include "base/code_page.h"
#include "base/file_io.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/json_util.h"
#include "base/log.h"
#include "base/path.h"
#include "base/process_util.h"
#include "base/product_util.h"
#include "config/qora_config.h"
#include "kestrel/backup_result.h"
#include "kestrel/dir_entries.h"
#include "kestrel/logging.h"
#include "kestrel/tool_exit.h"
#include "kestrel/upgrade_manager.h"
#include "kestrel/upgrade_reporter.h"

namespace kes {

namespace {

const char kLoadFailedText[] = "Failed to load QORA DB backup result.";

std::string U8(const std::wstring& text) { return base::WideToUtf8(text); }

}  // namespace

void UpgradeManager::AfterMigration() {
  kes::TrackMethodLog trace("kes::UpgradeManager::AfterMigration");
  WriteUpgradeHistory();
  const std::wstring server_name =
      base::Utf8ToWide(config::QoraConfigFile::Instance()->dbServerName);
  if (config::IsLocalDefaultSqlInstance(server_name)) BackupQoraDB();
}

void UpgradeManager::WriteUpgradeHistory() {
  kes::TrackMethodLog trace("kes::UpgradeManager::WriteUpgradeHistory");
  const std::wstring data_dir = base::GetPqDataDir();
  if (data_dir.empty()) {
    LOG_ERROR("Get Pellam data DIR failed.");
    return;
  }
  const std::wstring folder = ResolveFixedName(data_dir, L"DVD_TRQ");
  if (!base::EnsureDirectories(folder)) {
    LOG_ERROR("Create DIR {} failed.", U8(folder));
    return;
  }
  const std::wstring file = ResolveFixedName(folder, L"MigratedDBPaths.txt");
  if (!base::WriteLineToFile(file, base::WideToAnsi(archive_root_), true)) {
    LOG_ERROR("Write file {} failed.", U8(file));
  }
}

void UpgradeManager::BackupQoraDB() {
  const std::wstring tool = base::GetDbBackupToolPath();
  if (!base::PathExists(tool)) {
    reporter_->SetDbBackupResult(false, "Can't find " + U8(tool));
    LOG_ERROR("The DB backup tool doesn't exist: {}.", U8(tool));
    return;
  }

  // Only a result that this run's backup wrote may be read.
  const std::wstring result_file = base::GetDbBackupResultFilePath();
  bool stale_result = false;
  if (base::PathExists(result_file)) {
    std::string error;
    base::RemoveAll(result_file, &error);
    stale_result = base::PathExists(result_file);
    if (stale_result) {
      LOG_ERROR("Failed to remove the earlier QORA DB backup result {}: {}.", U8(result_file),
                error);
    }
  }

  base::ProcessExit exit;
  if (!base::RunProcessAndWait(L"\"" + tool + L"\" --Backup", false, &exit)) {
    reporter_->SetDbBackupResult(false, "Failed to execute QoraDbBackup.exe");
    return;
  }
  Json::Value root;
  std::string errors;
  int code = 0;
  std::string message;
  if (stale_result) {
    reporter_->SetDbBackupResult(false, kLoadFailedText);
  } else if (!base::ReadJsonFile(result_file, root, &errors)) {
    reporter_->SetDbBackupResult(false, kLoadFailedText);
    LOG_WARN("Failed to load json: {}. Error:{}.", U8(result_file), errors);
  } else if (!ReadBackupResult(root, code, message)) {
    reporter_->SetDbBackupResult(false, kLoadFailedText);
    LOG_WARN("Failed to load json: {}. Error:{}.", U8(result_file),
             "not an object with an integer \"errorCode\" and a text \"errorMsg\"");
  } else {
    reporter_->SetDbBackupResult(code == 0, message);
  }
  LogToolExit(exit);
}

}  // namespace kes
