#pragma once

// The per-run report: a text file of its own beside the log, one line per
// patient folder outcome, a summary of counters and a closing banner,
// handed to the user when the run ends.

#include <memory>
#include <string>

#include "kestrel/common.h"

namespace spdlog {
class logger;
}

namespace kes {

class UpgradeReporter : public Reporter {
 public:
  // Report level 1 writes every folder's line; any other level leaves out
  // the folders that went well.
  explicit UpgradeReporter(int report_level);

  // Creates the report file with its start banner and the archive lines.
  // Throws std::logic_error when the file cannot be created.
  void SetArchiveInfo(const std::wstring& archive_root, const std::wstring& trq_version);
  void SetDbBackupResult(bool succeeded, const std::string& message);
  // The backup folder that still holds legacy files a restore could not put
  // back; the end of the report names it.
  void SetLegacyFilesLeftIn(const std::wstring& backup_dir);

  void Report(const std::wstring& patient_dir, const database::Patient* patient,
              int code) override;

  // Writes the end of the report for the run's error code and opens it;
  // `error_reason` as GetUpgradeErrorText takes it.
  void Finish(int error_code, const std::string& error_reason = "");

  virtual void WriteSummary();
  virtual std::string Name();

  // Full path of a new report file, named after the title and the time;
  // the report is made under it when no other run took it first.
  std::wstring GetReportFilePath();

  // Written directly by the upgrade manager.
  int patients_in_existing_database = 0;

  int folders_discovered() const { return folders_discovered_; }
  int folders_identified() const { return folders_identified_; }
  int folders_quarantined() const { return folders_quarantined_; }
  int folders_migrated() const { return folders_migrated_; }
  int folders_ignored() const { return folders_ignored_; }
  const std::wstring& report_path() const { return report_path_; }
  // False once a line of the report could not be written (a full disk).
  bool written_whole() const { return !*write_failed_; }

 protected:
  void CreateReportLogger();
  void UpdateCounters(int status);
  void WriteSuccessEnd();
  void WriteFailureEnd();
  // The ten summary lines with the flavour's labels of lines 6, 8 and 9.
  void WriteSummaryWith(const std::string& after_title, const std::string& migrated_label,
                        const std::string& quarantined_label);
  void WriteBanner(const std::string& suffix);
  void WriteLegacyFilesLine();

  int report_level_;
  std::wstring report_path_;
  std::shared_ptr<spdlog::logger> report_logger_;
  bool backup_result_known_ = false;
  bool backup_succeeded_ = false;
  std::string backup_message_;
  std::string legacy_files_dir_;  // UTF-8; empty when every file came back
  int folders_discovered_ = 0;
  int folders_identified_ = 0;
  int folders_quarantined_ = 0;
  int folders_migrated_ = 0;
  int folders_ignored_ = 0;
  int error_code_ = 0;
  std::string error_reason_;
  // Shared with the report logger's error handler, which may outlive this.
  std::shared_ptr<bool> write_failed_ = std::make_shared<bool>(false);
};

}  // namespace kes
