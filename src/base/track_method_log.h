#pragma once

// Entry and exit lines around a method of the shared libraries.

#include <string>

#include "base/log.h"

namespace base {

// Held as the first local of a traced method, so that its exit line is
// written on every way out of the method, an exception included. Logs at
// info level. Both lines carry this header's location, so the traced
// method shows only in the message.
class TrackMethodLog {
 public:
  // `name` is the method's qualified name, e.g. "database::ImageRepoDao::CreateImageRepo".
  explicit TrackMethodLog(const std::string& name) : name_(name) {
    BASE_LOG_AT(SourceFileName(__FILE__, 2), spdlog::level::info, "Enter : {}()", name_);
  }

  ~TrackMethodLog() {
    BASE_LOG_AT(SourceFileName(__FILE__, 2), spdlog::level::info, "Leave : {}()", name_);
  }

  TrackMethodLog(const TrackMethodLog&) = delete;
  TrackMethodLog& operator=(const TrackMethodLog&) = delete;

 private:
  std::string name_;
};

}  // namespace base
