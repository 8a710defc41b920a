/*
 * Writes the per-run report file. CreateReportLogger makes a new file and attaches an spdlog file
 * logger to it; the logger stamps each line with local time, and its error handler records any
 * lost line in a flag that the reporter shares. SetArchiveInfo must come first: until it runs,
 * Report only counts folders and the end methods write nothing. Finish picks the success or
 * failure ending. Each ending writes the summary, the optional backup and legacy-files lines and a
 * closing banner, then opens the file.
 */
#include "kestrel/upgrade_reporter.h"

#include <stdexcept>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "base/log.h"
#include "base/path.h"
#include "base/string_util.h"
#include "base/time_util.h"
#include "database/repair_status.h"
#include "kestrel/escaped_message.h"
#include "kestrel/logging.h"
#include "kestrel/new_report_file.h"
#include "kestrel/open_report_file.h"
#include "kestrel/report_texts.h"

namespace kes {

namespace {

// Local time with milliseconds and zone offset; the level name is padded to five characters so
// that messages line up.
const char kReportPattern[] = "[%Y-%m-%d %H:%M:%S.%e %z] [%-5l] %v";
// WriteBanner centres Name() plus the suffix in dashes this wide: "Migration Start" is 15
// characters, leaving 35 dashes on each side.
constexpr int kBannerWidth = 85;
// The summary's labels are right-aligned on the longest one, so that their
// colons stand one under the other.
const std::string kIdentifiedLabel = "Total patient folders identified for migration";

// Left-pads to the 46 characters of kIdentifiedLabel, so "In quarantine" (13) gets 33 spaces; a
// longer label gets none and its colon falls out of line.
std::string AlignLabel(const std::string& label) {
  const size_t width = kIdentifiedLabel.size();
  return std::string(label.size() < width ? width - label.size() : 0, ' ') + label;
}

}  // namespace

UpgradeReporter::UpgradeReporter(int report_level) : report_level_(report_level) {}

std::string UpgradeReporter::Name() { return "Migration"; }

std::wstring UpgradeReporter::GetReportFilePath() {
  kes::TrackMethodLog trace("kes::UpgradeReporter::GetReportFilePath");
  const std::wstring folder = GetToolDataDir();
  const std::string time = base::TimeToIsoString(base::NowSeconds());
  std::string title = Name();
  // "Migration" gives "migration", so the file is named like "migration_report-<time>.txt" in the
  // tool's data folder.
  for (char& c : title) c = c == ' ' ? '_' : base::AsciiToLower(c);
  const std::wstring file_name =
      base::Utf8ToWide(title) + L"_report-" + base::Utf8ToWide(time) + L".txt";
  return base::JoinPath(folder, file_name);
}

void UpgradeReporter::CreateReportLogger() {
  kes::TrackMethodLog trace("kes::UpgradeReporter::CreateReportLogger");
  report_path_ = CreateNewReportFile(GetReportFilePath());
  std::shared_ptr<spdlog::logger> logger;
  try {
    // basic_logger_mt registers the logger under Name(), and spdlog throws if that name is already
    // registered; callers expect std::logic_error instead.
    logger = spdlog::basic_logger_mt(Name(), base::WideToUtf8(report_path_), false);
  } catch (const spdlog::spdlog_ex& e) {
    throw std::logic_error(e.what());
  }
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local);
  EscapeMessageField(*formatter);
  formatter->set_pattern(kReportPattern);
  logger->set_formatter(std::move(formatter));
  // Report level 1 adds the debug lines of folders that went well. flush_on at the same level
  // writes each line to disk at once, so a run that stops keeps its report.
  const spdlog::level::level_enum level =
      report_level_ == 1 ? spdlog::level::debug : spdlog::level::info;
  logger->set_level(level);
  logger->flush_on(level);
  // A line the report lost is told once in the log; the run then cannot
  // count as complete.
  logger->set_error_handler([failed = write_failed_](const std::string& message) {
    if (!*failed) LOG_ERROR("Write report failed. Error: {}.", message);
    *failed = true;
  });
  report_logger_ = logger;
  WriteBanner(" Start");
}

void UpgradeReporter::SetArchiveInfo(const std::wstring& archive_root,
                                     const std::wstring& trq_version) {
  kes::TrackMethodLog trace("kes::UpgradeReporter::SetArchiveInfo");
  CreateReportLogger();
  if (!report_logger_) return;
  report_logger_->info("ARCHIVE ROOT: {}.", base::WideToUtf8(archive_root));
  report_logger_->info("TRQ VERSION: {}.", base::WideToUtf8(trq_version));
}

void UpgradeReporter::SetDbBackupResult(bool succeeded, const std::string& message) {
  kes::TrackMethodLog trace("kes::UpgradeReporter::SetDbBackupResult");
  backup_result_known_ = true;
  backup_succeeded_ = succeeded;
  backup_message_ = message;
}

void UpgradeReporter::SetLegacyFilesLeftIn(const std::wstring& backup_dir) {
  kes::TrackMethodLog trace("kes::UpgradeReporter::SetLegacyFilesLeftIn");
  legacy_files_dir_ = base::WideToUtf8(backup_dir);
}

void UpgradeReporter::WriteLegacyFilesLine() {
  if (legacy_files_dir_.empty()) return;
  report_logger_->error("Legacy database files remain in {}.", legacy_files_dir_);
}

// Every call counts as discovered; invalid and empty folders stop there. Each identified folder
// falls in exactly one of ignored, migrated or quarantined, and quarantined takes every other
// status, so identified always equals their sum.
void UpgradeReporter::UpdateCounters(int status) {
  ++folders_discovered_;
  if (status == database::InvalidDirectory || status == database::EmptyDirectory) return;
  ++folders_identified_;
  if (status == database::AlreadyExists) {
    ++folders_ignored_;
  } else if (status == database::Ok) {
    ++folders_migrated_;
  } else {
    ++folders_quarantined_;
  }
}

void UpgradeReporter::Report(const std::wstring& patient_dir, const database::Patient* patient,
                             int code) {
  // Called once a folder: no method trace, which would add two log lines a
  // folder that nobody reads.
  UpdateCounters(code);
  // Without a report file the counters still count; there is nowhere to
  // write the line.
  if (!report_logger_) return;
  const spdlog::level::level_enum level = GetReportLogLevel(code);
  // The check skips building the line's text, including two UTF-8 conversions, for the folders the
  // chosen level leaves out.
  if (!report_logger_->should_log(level)) return;
  report_logger_->log(level, "Status: {}, Path: {}, Patient: {}.",
                      database::GetRepairStatusText(code), base::WideToUtf8(patient_dir),
                      PatientToReportText(patient));
}

void UpgradeReporter::Finish(int error_code, const std::string& error_reason) {
  kes::TrackMethodLog trace("kes::UpgradeReporter::Finish");
  error_code_ = error_code;
  error_reason_ = error_reason;
  if (error_code == 0) {
    WriteSuccessEnd();
  } else {
    WriteFailureEnd();
  }
}

void UpgradeReporter::WriteSuccessEnd() {
  kes::TrackMethodLog trace("kes::UpgradeReporter::WriteSuccessEnd");
  if (!report_logger_) return;
  WriteSummary();
  // The backup line appears only after SetDbBackupResult; a failed backup is logged at error level
  // in an otherwise successful report.
  if (backup_result_known_) {
    report_logger_->log(backup_succeeded_ ? spdlog::level::info : spdlog::level::err,
                        "QORA DB backup: {}", backup_message_);
  }
  WriteLegacyFilesLine();
  WriteBanner(" End");
  OpenReportFile(report_path_);
}

void UpgradeReporter::WriteFailureEnd() {
  kes::TrackMethodLog trace("kes::UpgradeReporter::WriteFailureEnd");
  if (!report_logger_) return;
  // On failure the error text comes first, ahead of the counters that show how far the run got.
  report_logger_->error("{}", GetUpgradeErrorText(error_code_, error_reason_));
  WriteSummary();
  WriteLegacyFilesLine();
  WriteBanner(" Terminated");
  OpenReportFile(report_path_);
}

void UpgradeReporter::WriteBanner(const std::string& suffix) {
  report_logger_->info("{:-^{}}", Name() + suffix, kBannerWidth);
}

void UpgradeReporter::WriteSummary() {
  WriteSummaryWith("After Migration:", "Successfully migrated", "In quarantine");
}

void UpgradeReporter::WriteSummaryWith(const std::string& after_title,
                                       const std::string& migrated_label,
                                       const std::string& quarantined_label) {
  if (!report_logger_) return;
  // On failure the summary lines carry error level, so they read as part of the failure.
  const spdlog::level::level_enum level =
      error_code_ == 0 ? spdlog::level::info : spdlog::level::err;
  spdlog::logger& log = *report_logger_;
  // Empty lines set the before and after blocks apart.
  log.log(level, "");
  log.log(level, "Before Migration:");
  log.log(level, "Total patients in existing database: {}", patients_in_existing_database);
  log.log(level, "Total patient folders discovered: {}", folders_discovered_);
  log.log(level, "");
  log.log(level, "{}", after_title);
  log.log(level, "{}: {}", kIdentifiedLabel, folders_identified_);
  log.log(level, "{}: {}", AlignLabel(migrated_label), folders_migrated_);
  log.log(level, "{}: {}", AlignLabel(quarantined_label), folders_quarantined_);
  log.log(level, "{}: {}", AlignLabel("Ignored (Already existed)"), folders_ignored_);
}

}  // namespace kes
