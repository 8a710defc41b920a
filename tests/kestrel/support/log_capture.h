#pragma once

// Replaces the default logger for the life of the object with one that
// keeps every line, level name first ("[ERROR] ..."), so that tests can look
// for the lines a piece of code writes.

#include <memory>
#include <sstream>
#include <string>

#include <spdlog/logger.h>

namespace testing_support {

class ScopedLogCapture {
 public:
  // `level` is the lowest level kept.
  explicit ScopedLogCapture(spdlog::level::level_enum level = spdlog::level::trace);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::string Text() const { return stream_->str(); }
  // True when some line holds every one of the pieces, in any order.
  bool HasLine(const std::string& level, const std::string& piece,
               const std::string& other_piece = "") const;

 private:
  std::shared_ptr<std::ostringstream> stream_;
  std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace testing_support
