// Creating folders and copying files and trees.

#include <cerrno>
#include <fstream>

#include "base/file_util.h"
#include "base/file_util_internal.h"
#include "base/path.h"

namespace fs = boost::filesystem;

namespace base {

using internal::SetErrorText;
using internal::ToFsPath;

namespace internal {

namespace {

bool CopyBytes(const fs::path& from, const fs::path& to) {
  std::ifstream in(from.string(), std::ios::binary);
  std::ofstream out(to.string(), std::ios::binary | std::ios::trunc);
  char buffer[65536];
  while (in && out) {
    in.read(buffer, sizeof buffer);
    out.write(buffer, in.gcount());
  }
  return in.eof() && !in.bad() && out.flush();
}

}  // namespace

void CopyRegularFile(const fs::path& from, const fs::path& to, fs::copy_options options,
                     boost::system::error_code& ec) {
  fs::copy_file(from, to, options, ec);
  if (ec != boost::system::errc::cross_device_link) return;
  // Boost 1.74 copies with copy_file_range(2), which Linux refuses between
  // file systems of different types; the target it opened is then filled
  // here. (An existing target fails before that, so none is overwritten
  // that the options protect.)
  ec.clear();
  fs::perms mode = fs::status(from, ec).permissions();
  errno = 0;
  if (!ec && !CopyBytes(from, to)) ec.assign(errno != 0 ? errno : EIO, boost::system::generic_category());
  if (!ec) fs::permissions(to, mode, ec);
  if (ec) {
    boost::system::error_code ignored;
    fs::remove(to, ignored);
  }
}

}  // namespace internal

bool CreateDirectories(const std::wstring& path, std::string* error) {
  boost::system::error_code ec;
  bool created = fs::create_directories(ToFsPath(path), ec);
  // An existing folder is no error for the library but is no creation
  // either; its text is then the message of the success code.
  if (!created) SetErrorText(error, ec);
  return created;
}

bool CreateDirectories(const std::string& path, std::string* error) {
  return CreateDirectories(Utf8ToWide(path), error);
}

bool CopyFile(const std::wstring& from, const std::wstring& to, std::string* error) {
  fs::path source = ToFsPath(from);
  fs::path target = ToFsPath(to);
  boost::system::error_code ec;
  fs::file_status status = fs::symlink_status(source, ec);
  if (!ec) {
    switch (status.type()) {
      case fs::symlink_file:
        fs::copy_symlink(source, target, ec);
        break;
      case fs::directory_file:
        fs::copy_directory(source, target, ec);  // the folder alone, never its entries
        break;
      case fs::regular_file:
        internal::CopyRegularFile(source, target, fs::copy_options::none, ec);
        break;
      default:
        ec.assign(ENOTSUP, boost::system::generic_category());
        break;
    }
  }
  if (ec) {
    SetErrorText(error, ec);
    return false;
  }
  return true;
}

bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
  return CopyFile(Utf8ToWide(from), Utf8ToWide(to), error);
}

bool CopyDirectory(const std::wstring& from, const std::wstring& to) {
  fs::path source = ToFsPath(from);
  fs::path target = ToFsPath(to);
  boost::system::error_code ec;
  if (internal::Exists(fs::status(target, ec))) return false;

  // Links are copied as links, never followed, so a link to a folder above
  // cannot make the copy endless.
  fs::file_status status = fs::symlink_status(source, ec);
  if (fs::is_regular_file(status) || fs::is_symlink(status)) return CopyFile(from, to);
  if (!fs::is_directory(status)) return false;

  if (!fs::create_directories(target, ec)) return false;
  fs::directory_iterator it(source, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::wstring name = internal::FromFsPath(it->path().filename());
    if (!CopyDirectory(internal::FromFsPath(it->path()), JoinPath(to, name))) return false;
  }
  return !ec;
}

}  // namespace base
