#include "platform/new_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Fail(int code, std::string* error) {
  if (error) *error = std::strerror(code);
  return false;
}

bool WriteAll(int fd, const std::string& bytes, std::string* error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno, error);
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens a temporary file of a fresh name beside `path`, with the
// permissions (after the umask) that an ordinary new file gets.
int OpenTemporary(const std::string& path, std::string& temp_path, std::string* error) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp_path = name;
      return fd;
    }
    if (errno != EEXIST) return Fail(errno, error), -1;
  }
  return Fail(EEXIST, error), -1;
}

// The temporary file holding the bytes on disk; its name is left in
// `temp_path` whenever a file was made, so that the caller removes it.
bool WriteTemporary(const std::string& path, const std::string& bytes, std::string& temp_path,
                    std::string* error) {
  const int fd = OpenTemporary(path, temp_path, error);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes, error);
  if (ok && ::fsync(fd) != 0) ok = Fail(errno, error);
  if (::close(fd) != 0 && ok) ok = Fail(errno, error);
  return ok;
}

// Puts the temporary file at `path` unless something is there already.
// File systems without hard links can still rename without replacing.
NewFileResult LinkIntoPlace(const std::string& temp_path, const std::string& path,
                            std::string* error) {
  if (::link(temp_path.c_str(), path.c_str()) == 0) return NewFileResult::kCreated;
  if (errno == EEXIST) return NewFileResult::kExists;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
    Fail(errno, error);
    return NewFileResult::kFailed;
  }
  if (::renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return NewFileResult::kCreated;
  }
  if (errno == EEXIST) return NewFileResult::kExists;
  Fail(errno, error);
  return NewFileResult::kFailed;
}

bool SyncFolder(const std::string& folder, std::string* error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(errno, error);
  const bool ok = ::fsync(fd) == 0 || Fail(errno, error);
  ::close(fd);
  return ok;
}

}  // namespace

NewFileResult WriteNewFile(const std::string& path, const std::string& bytes, std::string* error) {
  std::string temp_path;
  NewFileResult result = NewFileResult::kFailed;
  if (WriteTemporary(path, bytes, temp_path, error)) result = LinkIntoPlace(temp_path, path, error);
  if (!temp_path.empty()) ::unlink(temp_path.c_str());
  // A file whose folder entry may not outlive a crash is not created yet.
  // It stays: it is whole, and another reader may already have seen it.
  if (result == NewFileResult::kCreated && !SyncFolder(FolderOf(path), error)) {
    result = NewFileResult::kFailed;
  }
  return result;
}

}  // namespace platform
