#include "platform/recycle_bin.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

bool Fail(const std::string& what, std::string* error) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` made absolute through its folder, the last name kept as it is.
bool AbsolutePath(std::string path, std::string* absolute) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  char resolved[PATH_MAX];
  if (::realpath(ParentOf(path).c_str(), resolved) == nullptr) return false;
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  *absolute = std::string(resolved) == "/" ? "/" + name : std::string(resolved) + "/" + name;
  return true;
}

bool MakeFolder(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool MakeFolders(const std::string& path) {
  if (path.empty() || path == "/") return true;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  return MakeFolders(ParentOf(path)) && MakeFolder(path, 0700);
}

std::string HomeTrash() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home == '/') return std::string(data_home) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share/Trash";
}

dev_t DeviceOf(std::string path) {
  struct stat info;
  while (::stat(path.c_str(), &info) != 0 && path != "/" && path != ".") path = ParentOf(path);
  return info.st_dev;
}

// The trash for an item on the file system `device`.
std::string TrashFor(const std::string& absolute, dev_t device) {
  const std::string home = HomeTrash();
  if (DeviceOf(home) == device) return home;
  std::string top = ParentOf(absolute);
  while (top != "/" && DeviceOf(ParentOf(top)) == device) top = ParentOf(top);
  return (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
}

std::string EncodePath(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c) != nullptr) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Reserves a name in the trash by creating its info file exclusively.
bool ReserveName(const std::string& trash, const std::string& name, const std::string& absolute,
                 std::string* reserved, std::string* error) {
  const std::string record =
      "[Trash Info]\nPath=" + EncodePath(absolute) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
    const std::string info = trash + "/info/" + candidate + ".trashinfo";
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Fail("cannot write in the trash " + trash, error);
    const bool written = ::write(fd, record.data(), record.size()) ==
                         static_cast<ssize_t>(record.size());
    if (::close(fd) != 0 || !written) {
      ::unlink(info.c_str());
      return Fail("cannot write " + info, error);
    }
    *reserved = candidate;
    return true;
  }
  errno = EEXIST;
  return Fail("no free name in the trash " + trash, error);
}

}  // namespace

bool MoveToRecycleBin(const std::string& path, std::string* error) {
  std::string absolute;
  struct stat item;
  if (!AbsolutePath(path, &absolute) || ::lstat(absolute.c_str(), &item) != 0) {
    return Fail("cannot find " + path, error);
  }
  const std::string trash = TrashFor(absolute, item.st_dev);
  if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info")) {
    return Fail("cannot create the trash " + trash, error);
  }
  std::string name;
  if (!ReserveName(trash, absolute.substr(absolute.find_last_of('/') + 1), absolute, &name, error)) {
    return false;
  }
  if (::rename(absolute.c_str(), (trash + "/files/" + name).c_str()) != 0) {
    const int saved = errno;
    ::unlink((trash + "/info/" + name + ".trashinfo").c_str());
    errno = saved;
    return Fail("cannot move " + absolute + " to the trash", error);
  }
  return true;
}

}  // namespace platform
