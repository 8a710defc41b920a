#pragma once

// The diagnostic log's line, written by hand: the bytes of the pattern
//   "[%Y-%m-%d %H:%M:%S.%e %z] [T:%-5t] [P:%-5P] [%-5l] [%=30@] %v" CR LF
// in local time, the process id taken once and the message escaped (see
// escaped_message.h). The log is written at debug level, a dozen lines a
// patient folder, each flushed: the general pattern formatter's work per
// field was a good part of a run's time.

#include <ctime>
#include <memory>
#include <string>

#include <spdlog/formatter.h>

namespace kes {

class LogLineFormatter : public spdlog::formatter {
 public:
  LogLineFormatter();

  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;

 private:
  // "[YYYY-MM-DD HH:MM:SS." of the second `second_`, and the UTC offset
  // " +HH:MM] [T:" after the milliseconds, made again when the second
  // changes.
  void CacheSecond(std::time_t second);

  const std::string process_id_;
  std::time_t second_ = -1;
  std::string date_time_;
  std::string zone_;
};

}  // namespace kes
