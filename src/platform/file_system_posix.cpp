/*
 * Answers the file-system queries on Linux with open, stat, statvfs, chmod and strerror_r. Whether
 * a path can be opened is tested by really opening and closing a descriptor. Folders are handled
 * apart because they are never opened for writing, and the Windows-numbered access bits are mapped
 * to open flags. Identity comes from fstat on an O_PATH descriptor.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

const wchar_t kPathSeparator = L'/';

namespace {

// Any of the three write bits; none of them set is what read-only means here.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool OpenAndClose(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CanOpenFolder(const std::string& path, uint32_t access) {
  // Access 0 asks only that the folder be reachable, which O_PATH tests without read permission.
  if (access == 0) return OpenAndClose(path, O_PATH);
  // Reading a folder means listing it, so an O_RDONLY open with O_DIRECTORY must succeed.
  if ((access & kGenericRead) && !OpenAndClose(path, O_RDONLY | O_DIRECTORY)) return false;
  // A folder is never opened for writing on Linux; being able to make
  // entries in it is what write access to a folder means.
  if ((access & kGenericWrite) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return false;
  }
  return true;
}

// Example: kGenericRead | kGenericWrite gives O_RDWR, and 0 gives O_PATH, which needs no
// permission on the file itself.
int FileOpenFlags(uint32_t access) {
  bool read = access & kGenericRead;
  bool write = access & kGenericWrite;
  if (read && write) return O_RDWR;
  if (write) return O_WRONLY;
  if (read) return O_RDONLY;
  return O_PATH;
}

}  // namespace

std::string ExecutablePath() {
  // readlink does not say when it truncated, so a result that fills the buffer is tried again with
  // the buffer doubled: a 300-byte path returns 256, then fits in 512.
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity) {
  // O_PATH needs no read permission, as Windows needs none to compare.
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) return false;
  identity.volume = st.st_dev;
  identity.file_id = st.st_ino;
  identity.size = static_cast<uint64_t>(st.st_size);
  // Example: 5 seconds and 7 nanoseconds give 5000000007.
  identity.last_write_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.links = static_cast<uint64_t>(st.st_nlink);
  return true;
}

bool CanOpen(const std::string& path, uint32_t access) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return CanOpenFolder(path, access);
  // Non-blocking, so that a FIFO without a peer cannot hang the caller.
  return OpenAndClose(path, FileOpenFlags(access) | O_NONBLOCK);
}

bool GetDiskSpace(const std::string& path, uint64_t& total_bytes, uint64_t& free_bytes) {
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) != 0) return false;
  // f_bavail counts only the blocks unprivileged processes may use, leaving out those reserved for
  // root.
  total_bytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  free_bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

bool IsReadOnly(const std::string& path, bool& read_only) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  read_only = (st.st_mode & kAnyWrite) == 0;
  return true;
}

bool SetReadOnly(const std::string& path, bool read_only) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Only the permission, setuid, setgid and sticky bits are kept for chmod. Setting read-only
  // clears all three write bits, while clearing it adds only the owner's, so 0444 becomes 0644.
  mode_t mode = st.st_mode & 07777;
  mode = read_only ? (mode & ~kAnyWrite) : (mode | S_IWUSR);
  return ::chmod(path.c_str(), mode) == 0;
}

std::string ErrorMessage(int code) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling buffer.
  std::string text = ::strerror_r(code, buffer, sizeof buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Example: a text ending in "directory.\n" loses the line end and then the full stop.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace platform
