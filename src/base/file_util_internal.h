#pragma once

// Shared by the file_*.cpp sources: how wide paths reach the file library
// and how its error codes become message texts.

#include <string>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "base/code_page.h"
#include "platform/file_system.h"

namespace base {
namespace internal {

// The file library gets UTF-8 bytes, never text through the process locale.
inline boost::filesystem::path ToFsPath(const std::wstring& path) {
  return boost::filesystem::path(WideToUtf8(path));
}

inline std::wstring FromFsPath(const boost::filesystem::path& path) { return Utf8ToWide(path.string()); }

// Neither "not found" nor a status that could not be read.
inline bool Exists(const boost::filesystem::file_status& status) {
  return status.type() != boost::filesystem::status_error &&
         status.type() != boost::filesystem::file_not_found;
}

inline void SetErrorText(std::string* error, int code) {
  if (error) *error = platform::ErrorMessage(code);
}

// On Windows the file library reports the system's own codes, whose errno
// equivalents give the texts of Linux (where the two are the same).
inline void SetErrorText(std::string* error, const boost::system::error_code& ec) {
  const boost::system::error_condition condition = ec.default_error_condition();
  SetErrorText(error, condition.category() == boost::system::generic_category() ? condition.value() : ec.value());
}

// boost::filesystem::copy_file that also copies between file systems.
void CopyRegularFile(const boost::filesystem::path& from, const boost::filesystem::path& to,
                     boost::filesystem::copy_options options, boost::system::error_code& ec);

}  // namespace internal
}  // namespace base
