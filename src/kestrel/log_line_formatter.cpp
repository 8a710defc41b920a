/*
 * Builds each diagnostic log line by hand into spdlog's buffer, in a fixed order: the date and
 * time prefix, the milliseconds, the zone text that also opens the thread field, the padded thread
 * id, process id and level, the centred "file:line" location, the escaped message and CR LF. The
 * date prefix and the zone text are cached per second in CacheSecond, so format only rebuilds them
 * when a message falls in a new second. The process id is read once per formatter, and clone hands
 * spdlog a fresh formatter whose cache starts empty.
 */
#include "kestrel/log_line_formatter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <spdlog/details/log_msg.h>
#include <spdlog/details/os.h>

#include "kestrel/escaped_message.h"
#include "platform/process_self.h"

namespace kes {

namespace {

constexpr size_t kFieldWidth = 5;      // thread id, process id, level
constexpr size_t kLocationWidth = 30;  // "file:line", centred

void Append(const std::string& text, spdlog::memory_buf_t& dest) {
  dest.append(text.data(), text.data() + text.size());
}

void Append(spdlog::string_view_t text, spdlog::memory_buf_t& dest) {
  dest.append(text.data(), text.data() + text.size());
}

void AppendBlanks(size_t count, spdlog::memory_buf_t& dest) {
  for (size_t i = 0; i < count; ++i) dest.push_back(' ');
}

// `text` left-aligned in `width` columns; a longer text is not cut.
void AppendLeft(spdlog::string_view_t text, size_t width, spdlog::memory_buf_t& dest) {
  Append(text, dest);
  if (text.size() < width) AppendBlanks(width - text.size(), dest);
}

// `text` centred in `width` columns, the odd blank on the right.
void AppendCentred(spdlog::string_view_t text, size_t width, spdlog::memory_buf_t& dest) {
  // Example: "main.cpp:42" is 11 columns in a width of 30, so pad is 19, giving 9 blanks before
  // the text and 10 after it; a text of 30 or more columns gets no blanks.
  const size_t pad = text.size() < width ? width - text.size() : 0;
  AppendBlanks(pad / 2, dest);
  Append(text, dest);
  AppendBlanks(pad - pad / 2, dest);
}

}  // namespace

// The id is formatted once here, so the process lookup is not repeated on every line.
LogLineFormatter::LogLineFormatter() : process_id_(std::to_string(platform::CurrentProcessId())) {}

std::unique_ptr<spdlog::formatter> LogLineFormatter::clone() const {
  // The copy shares nothing with this one: its second_ starts at -1 and its process id is read
  // again, so its first message fills its own cache.
  return std::make_unique<LogLineFormatter>();
}

void LogLineFormatter::CacheSecond(std::time_t second) {
  second_ = second;
  const std::tm local = spdlog::details::os::localtime(second);
  char text[64];
  std::snprintf(text, sizeof(text), "[%04d-%02d-%02d %02d:%02d:%02d.", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  date_time_ = text;
  // Example: an offset of -330 minutes gives the sign '-' and the text " -05:30] [T:".
  long minutes = spdlog::details::os::utc_minutes_offset(local);
  const char sign = minutes < 0 ? '-' : '+';
  if (minutes < 0) minutes = -minutes;
  std::snprintf(text, sizeof(text), " %c%02ld:%02ld] [T:", sign, minutes / 60, minutes % 60);
  zone_ = text;
}

void LogLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
  using std::chrono::duration_cast;
  const auto since_epoch = msg.time.time_since_epoch();
  const auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  // Because second_ starts at -1, the first message always fills the cache; after that, messages
  // in the same second reuse it.
  if (seconds.count() != second_) CacheSecond(static_cast<std::time_t>(seconds.count()));
  // The millisecond part is always 0 to 999; for example 234 is written as the three digits '2',
  // '3', '4', and 7 is written as "007".
  const auto millis = duration_cast<std::chrono::milliseconds>(since_epoch - seconds).count();

  Append(date_time_, dest);
  const char ms[] = {static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                     static_cast<char>('0' + millis % 10)};
  dest.append(ms, ms + sizeof(ms));
  Append(zone_, dest);
  char number[24];
  const int length = std::snprintf(number, sizeof(number), "%zu", msg.thread_id);
  AppendLeft(spdlog::string_view_t(number, static_cast<size_t>(length)), kFieldWidth, dest);
  Append(spdlog::string_view_t("] [P:"), dest);
  AppendLeft(process_id_, kFieldWidth, dest);
  Append(spdlog::string_view_t("] ["), dest);
  AppendLeft(spdlog::level::to_string_view(msg.level), kFieldWidth, dest);
  Append(spdlog::string_view_t("] ["), dest);
  if (msg.source.empty()) {
    AppendBlanks(kLocationWidth, dest);
  } else {
    char location[512];
    const int size = std::snprintf(location, sizeof(location), "%s:%d", msg.source.filename,
                                   msg.source.line);
    // snprintf returns the untruncated length, so a long file name is clamped to the 511 bytes
    // that the buffer holds, and a negative result (an encoding error) writes no location text at
    // all.
    const size_t used = size < 0 ? 0 : std::min(static_cast<size_t>(size), sizeof(location) - 1);
    AppendCentred(spdlog::string_view_t(location, used), kLocationWidth, dest);
  }
  Append(spdlog::string_view_t("] "), dest);
  AppendEscaped(msg.payload.data(), msg.payload.size(), dest);
  Append(spdlog::string_view_t("\r\n"), dest);
}

}  // namespace kes
