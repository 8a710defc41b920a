#include "kestrel/logging.h"

#include <atomic>
#include <cstddef>
#include <iostream>
#include <memory>
#include <string>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/path.h"
#include "kestrel/kill_point.h"
#include "kestrel/log_line_formatter.h"
#include "platform/special_folder.h"

namespace kes {

namespace {

const wchar_t kDataDirName[] = L"PQ";
const wchar_t kToolDirName[] = L"QoraMigrationTool";
const wchar_t kLogDirName[] = L"log";
const wchar_t kLogFileName[] = L"db_upgrade.log";

const char kLoggerName[] = "file_logger";
constexpr size_t kMaxLogFileBytes = 5242880;
constexpr size_t kMaxLogFiles = 300;

std::atomic<bool> log_write_failed{false};

// The log cannot hold its own failure: standard error gets the first one.
void OnLogWriteError(const std::string& message) {
  if (!log_write_failed.exchange(true)) std::cerr << "Write log failed: " << message << std::endl;
}

std::unique_ptr<spdlog::formatter> MakeLogFormatter() {
  return std::make_unique<LogLineFormatter>();
}

// `parent` joined with `name`, created with any missing parent when it does
// not exist; empty when `parent` is empty or the folder cannot be created.
std::wstring CreatedSubfolder(const std::wstring& parent, const std::wstring& name) {
  if (parent.empty()) return L"";
  const std::wstring folder = base::JoinPath(parent, name);
  if (base::EnsureDirectories(folder)) return folder;
  return L"";
}

}  // namespace

std::wstring GetDataDir() {
  std::wstring common;
  if (!platform::GetSpecialFolderPath(platform::kCsidlCommonAppData, &common)) return L"";
  return base::JoinPath(common, kDataDirName);
}

std::wstring GetToolDataDir() { return CreatedSubfolder(GetDataDir(), kToolDirName); }

std::wstring GetLogDir() { return CreatedSubfolder(GetToolDataDir(), kLogDirName); }

std::wstring GetLogFilePath() {
  const std::wstring log_dir = GetLogDir();
  return log_dir.empty() ? L"" : base::JoinPath(log_dir, kLogFileName);
}

bool InitLogging(std::string* failure) {
  KES_KILL_POINT("logging");
  const std::wstring data_dir = GetDataDir();
  const std::wstring log_path = GetLogFilePath();
  if (log_path.empty()) {
    if (failure) {
      *failure = data_dir.empty() ? "the common application-data folder cannot be found"
                                  : "its folder cannot be made in " + base::WideToUtf8(data_dir);
    }
    return false;
  }
  // The sink takes a narrow file name, which on this platform is UTF-8.
  const std::string log_file = base::WideToUtf8(log_path);
  std::shared_ptr<spdlog::logger> logger;
  try {
    logger = spdlog::rotating_logger_mt(kLoggerName, log_file, kMaxLogFileBytes, kMaxLogFiles);
  } catch (const spdlog::spdlog_ex& e) {
    // The file exists but cannot be opened (locked, no rights): without its
    // log the tool must not run, as with no log folder at all.
    if (failure) *failure = e.what();
    return false;
  }
  logger->set_level(spdlog::level::debug);
  logger->flush_on(spdlog::level::debug);
  logger->set_formatter(MakeLogFormatter());
  logger->set_error_handler(OnLogWriteError);
  spdlog::set_default_logger(logger);
  return true;
}

bool LogWriteFailed() { return log_write_failed; }

int LogLevelFromName(const std::string& name) {
  static const struct {
    const char* name;
    int level;
  } kLevels[] = {{"trace", 0}, {"debug", 1}, {"info", 2}, {"warn", 3}, {"error", 4}, {"fatal", 5}};
  for (const auto& entry : kLevels) {
    if (name == entry.name) return entry.level;
  }
  return 1;
}

void SetLogLevel(const std::string& name) {
  const auto level = static_cast<spdlog::level::level_enum>(LogLevelFromName(name));
  spdlog::set_level(level);
  spdlog::flush_on(level);
}

}  // namespace kes
