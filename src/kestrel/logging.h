#pragma once

// The upgrade tool's diagnostic log: its folders, the rotating file logger
// installed as the default logger, the level names and the method trace.

#include <string>

#include "base/log.h"

namespace kes {

// Logs "Enter" when a method of the tool starts and "Leave" when it ends, at
// debug level, as the method's first local, so that the exit line is written
// on every way out of it, an exception included. Both lines show this header
// and its lines 23 and 27 as their location: keep the log calls there.
class TrackMethodLog {
 public:
  TrackMethodLog(const TrackMethodLog&) = delete;
  TrackMethodLog& operator=(const TrackMethodLog&) = delete;

  // `name` is the method's qualified name, e.g. "kes::Migrator::Run".
  explicit TrackMethodLog(const std::string& name) : name_(name) {
    BASE_LOG_AT(base::SourceFileName(__FILE__, 2), spdlog::level::debug, "Enter : {}()", name_);
  }

  ~TrackMethodLog() {
    BASE_LOG_AT(base::SourceFileName(__FILE__, 2), spdlog::level::debug, "Leave : {}()", name_);
  }

 private:
  std::string name_;
};

// "PQ" in the common application-data folder, not created; empty when the
// common folder cannot be had.
std::wstring GetDataDir();
// "QoraMigrationTool" in GetDataDir(), created when missing; empty on failure.
std::wstring GetToolDataDir();
// "log" in GetToolDataDir(), created when missing; empty on failure.
std::wstring GetLogDir();

// "db_upgrade.log" in GetLogDir(); empty when the log folder is.
std::wstring GetLogFilePath();

// Installs the rotating file logger "file_logger" on "db_upgrade.log" in the
// log folder as the default logger, at debug level. False when the log
// folder is empty or the log file cannot be opened; the default logger is
// then left as it was, and `failure` (when given) says why, for the console.
bool InitLogging(std::string* failure = nullptr);

// True once a line of the log that InitLogging installed could not be
// written (a full disk): the run's record is then not whole.
bool LogWriteFailed();

// Level value of a level name: "trace" 0, "debug" 1, "info" 2, "warn" 3,
// "error" 4, "fatal" 5, compared exactly; any other text gives 1 (debug).
int LogLevelFromName(const std::string& name);

// Sets the level and the flush level of every registered logger, and the
// level later loggers get.
void SetLogLevel(const std::string& name);

}  // namespace kes
