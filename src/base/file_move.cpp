// Renaming and moving files and folder trees.

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "base/file_util.h"
#include "base/file_util_internal.h"

namespace fs = boost::filesystem;
using boost::system::error_code;

namespace base {

using internal::SetErrorText;
using internal::ToFsPath;

namespace {

bool IsCrossDevice(const error_code& ec) { return ec == boost::system::errc::cross_device_link; }

// Copy, then remove the source. A new copy whose source cannot be removed
// is taken back, so that a failed move leaves the file in one place.
void CopyAcrossVolumes(const fs::path& source, const fs::path& target, error_code& ec) {
  ec.clear();
  fs::file_status status = fs::symlink_status(source, ec);
  if (ec) return;
  error_code ignored;
  bool target_existed = internal::Exists(fs::symlink_status(target, ignored));
  if (fs::is_regular_file(status)) {
    internal::CopyRegularFile(source, target, fs::copy_options::overwrite_existing, ec);
  } else if (fs::is_symlink(status)) {
    fs::remove(target, ec);  // replacing, as a renamed file would
    if (!ec) fs::copy_symlink(source, target, ec);
  } else {
    ec.assign(EXDEV, boost::system::generic_category());  // folders move only within a volume
    return;
  }
  if (!ec) fs::remove(source, ec);
  if (ec && !target_existed) fs::remove(target, ignored);
}

bool RenameNative(const fs::path& source, const fs::path& target, std::string* error) {
  error_code target_ec;
  // Linux would replace an empty folder; Windows replaces files only.
  if (fs::is_directory(fs::symlink_status(target, target_ec))) {
    SetErrorText(error, EEXIST);
    return false;
  }
  error_code ec;
  fs::rename(source, target, ec);
  if (IsCrossDevice(ec)) CopyAcrossVolumes(source, target, ec);
  if (ec) {
    SetErrorText(error, ec);
    return false;
  }
  return true;
}

bool MoveNative(const fs::path& from, const fs::path& to, std::string* error);

// The entries of the folder, one level, read before anything is moved. They
// stay in the file library's own form: a name that is not valid UTF-8 would
// not survive a trip through wide text and could not be found again.
bool ListEntryNames(const fs::path& folder, std::vector<fs::path>& names, error_code& ec) {
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename());
  return !ec;
}

bool MoveFolderEntryByEntry(const fs::path& from, const fs::path& to, std::string* error) {
  std::vector<fs::path> names;
  error_code ec;
  if (!ListEntryNames(from, names, ec) || !fs::create_directories(to, ec)) {
    SetErrorText(error, ec);
    return false;
  }
  for (const fs::path& name : names) {
    if (!MoveNative(from / name, to / name, error)) return false;
  }
  // Only the emptied folder goes: an entry that appeared meanwhile stays.
  fs::remove(from, ec);
  if (ec) {
    SetErrorText(error, ec);
    return false;
  }
  return true;
}

bool MoveFolder(const fs::path& from, const fs::path& to, std::string* error) {
  error_code ec;
  if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::rename(from, to, ec);
  if (!ec) return true;
  if (IsCrossDevice(ec)) return MoveFolderEntryByEntry(from, to, error);
  SetErrorText(error, ec);
  return false;
}

bool MoveNative(const fs::path& from, const fs::path& to, std::string* error) {
  error_code target_ec;
  // Checked without following links: a link at the target is a target too.
  if (internal::Exists(fs::symlink_status(to, target_ec))) return false;

  error_code ec;
  fs::file_status source = fs::symlink_status(from, ec);
  switch (source.type()) {
    case fs::directory_file:
      return MoveFolder(from, to, error);
    case fs::regular_file:
    case fs::symlink_file:  // the link itself moves, not what it points to
      return RenameNative(from, to, error);
    case fs::file_not_found:
    case fs::status_error:
      SetErrorText(error, ec);
      return false;
    default:  // devices, pipes, sockets
      SetErrorText(error, ENOTSUP);
      return false;
  }
}

}  // namespace

bool RenamePath(const std::wstring& from, const std::wstring& to, std::string* error) {
  return RenameNative(ToFsPath(from), ToFsPath(to), error);
}

bool RenameWithRetry(const std::wstring& from, const std::wstring& to, int tries, std::string* errors) {
  std::string log;
  for (int i = 0; i < tries; ++i) {
    std::string text;
    if (RenamePath(from, to, &text)) {
      if (errors) *errors = log;
      return true;
    }
    log += std::to_string(i) + ":" + AnsiToUtf8(text) + ",";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (errors) *errors = log;
  return false;
}

bool MovePath(const std::wstring& from, const std::wstring& to, std::string* error) {
  return MoveNative(ToFsPath(from), ToFsPath(to), error);
}

bool MovePath(const std::string& from, const std::string& to, std::string* error) {
  return MovePath(Utf8ToWide(from), Utf8ToWide(to), error);
}

}  // namespace base
