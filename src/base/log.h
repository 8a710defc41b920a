#pragma once

// The one form of every log call of the system: the process-wide default
// logger gets the call's level, its source location (the file's base name,
// the line and the qualified function name, such as "kes::Migrator::Run")
// and an fmt format text with its arguments. Nothing is formatted when the
// logger would drop the level.
//
// Wide texts are not formattable here on purpose: convert them with
// base::WideToUtf8 first.

#include <string>

#include <spdlog/spdlog.h>

namespace base {

// The last `components` parts of a source path, both separators counting:
// ("/src/kestrel/migrator.cpp", 1) gives "migrator.cpp", with 2
// "kestrel/migrator.cpp". Evaluated at compile time in the log calls.
constexpr const char* SourceFileName(const char* path, int components = 1) {
  const char* p = path;
  while (*p != '\0') ++p;
  for (; p != path; --p) {
    if ((p[-1] == '/' || p[-1] == '\\') && --components == 0) break;
  }
  return p;
}

// The qualified name of a function from the compiler's full signature text
// (__PRETTY_FUNCTION__): the return type, the parameter list, qualifiers and
// template bindings dropped, namespaces and classes kept, so
// "static T* base::SingletonBase<T>::Instance() [with T = X]" gives
// "base::SingletonBase<T>::Instance". A lambda gives its enclosing function.
// A text it cannot read comes back whole.
std::string QualifiedFunctionName(const char* pretty_function);

}  // namespace base

// Logs at `level` with the location `file`, this line and the enclosing
// function, whose name is worked out once per call site.
#define BASE_LOG_AT(file, level, ...)                                             \
  do {                                                                            \
    spdlog::logger* base_log_logger = spdlog::default_logger_raw();               \
    if (base_log_logger->should_log(level)) {                                     \
      constexpr const char* base_log_file = (file);                               \
      static const std::string base_log_function =                                \
          base::QualifiedFunctionName(__PRETTY_FUNCTION__);                       \
      base_log_logger->log(                                                       \
          spdlog::source_loc{base_log_file, __LINE__, base_log_function.c_str()}, \
          level, __VA_ARGS__);                                                    \
    }                                                                             \
  } while (false)

#define BASE_LOG(level, ...) BASE_LOG_AT(base::SourceFileName(__FILE__), level, __VA_ARGS__)

#define LOG_TRACE(...) BASE_LOG(spdlog::level::trace, __VA_ARGS__)
#define LOG_DEBUG(...) BASE_LOG(spdlog::level::debug, __VA_ARGS__)
#define LOG_INFO(...) BASE_LOG(spdlog::level::info, __VA_ARGS__)
#define LOG_WARN(...) BASE_LOG(spdlog::level::warn, __VA_ARGS__)
#define LOG_ERROR(...) BASE_LOG(spdlog::level::err, __VA_ARGS__)
#define LOG_FATAL(...) BASE_LOG(spdlog::level::critical, __VA_ARGS__)
