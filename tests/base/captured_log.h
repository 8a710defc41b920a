#pragma once

// Installs a default logger that writes into memory, one line per call as
// "LEVEL|file:line|function|message", and puts back the previous default
// logger (and the library's default levels) when it goes out of scope.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

namespace testing_support {

class CapturedLog {
 public:
  explicit CapturedLog(spdlog::level::level_enum level = spdlog::level::trace)
      : previous_(spdlog::default_logger()) {
    auto logger = std::make_shared<spdlog::logger>(
        "captured", std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_));
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%l|%@|%!|%v", spdlog::pattern_time_type::local, "\n"));
    logger->set_level(level);
    spdlog::set_default_logger(logger);
  }

  ~CapturedLog() {
    spdlog::set_default_logger(previous_);
    spdlog::set_level(spdlog::level::info);
  }

  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(stream_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The lines without their source location: "LEVEL|function|message".
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : Lines()) {
      const size_t location = line.find('|');
      const size_t function = line.find('|', location + 1);
      if (function == std::string::npos) {
        messages.push_back(line);  // a message's own second line
        continue;
      }
      messages.push_back(line.substr(0, location) + line.substr(function));
    }
    return messages;
  }

 private:
  std::ostringstream stream_;
  std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace testing_support
