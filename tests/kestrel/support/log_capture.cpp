#include "kestrel/support/log_capture.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

namespace testing_support {

ScopedLogCapture::ScopedLogCapture(spdlog::level::level_enum level)
    : stream_(std::make_shared<std::ostringstream>()), previous_(spdlog::default_logger()) {
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(*stream_);
  auto logger = std::make_shared<spdlog::logger>("test_capture", sink);
  // Lines end with "\n" in both builds (spdlog's own end on Windows is
  // "\r\n"), so that the tests can look for a line's end.
  logger->set_formatter(
      std::make_unique<spdlog::pattern_formatter>("[%l] %v", spdlog::pattern_time_type::local, "\n"));
  logger->set_level(level);
  spdlog::set_default_logger(logger);
}

ScopedLogCapture::~ScopedLogCapture() { spdlog::set_default_logger(previous_); }

bool ScopedLogCapture::HasLine(const std::string& level, const std::string& piece,
                               const std::string& other_piece) const {
  std::istringstream lines(stream_->str());
  const std::string prefix = "[" + level + "] ";
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    if (line.find(piece) == std::string::npos) continue;
    if (!other_piece.empty() && line.find(other_piece) == std::string::npos) continue;
    return true;
  }
  return false;
}

}  // namespace testing_support
