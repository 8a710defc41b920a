#include "platform/contained_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/file_system.h"

namespace platform {

namespace {

// Never waits for a FIFO's writer, never makes a terminal ours; a regular
// file reads the same with or without O_NONBLOCK.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

ContainedRead Fail(ContainedRead result, const std::string& text, std::string* error) {
  if (error != nullptr) *error = text;
  return result;
}

ContainedRead FailWithErrno(int code, std::string* error) {
  return Fail(ContainedRead::kUnreadable, ErrorMessage(code), error);
}

// The path with every link resolved; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> resolved(realpath(path.c_str(), nullptr), std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool IsWithin(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty()) return false;
  if (folder == "/") return path[0] == '/';
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Whether `real_path` (links resolved) lies inside `root`, which may itself
// be reached through links: the root's text is tried first, as it is
// usually already its own resolved form.
bool IsInsideRoot(const std::string& root, const std::string& real_path) {
  return IsWithin(root, real_path) || IsWithin(RealPath(root), real_path);
}

// Where the open descriptor's file really lies; empty when the system does
// not say.
std::string OpenFilePath(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t size = readlink(link.c_str(), target, sizeof(target));
  if (size <= 0 || static_cast<size_t>(size) >= sizeof(target)) return "";
  return std::string(target, static_cast<size_t>(size));
}

// Opens `path`; a link in its place only when it leads to a place in `root`.
int OpenInside(const std::string& root, const std::string& path, ContainedRead* refusal,
               std::string* error) {
  const int fd = open(path.c_str(), kOpenFlags);
  if (fd >= 0 || errno != ELOOP) {
    if (fd < 0) *refusal = FailWithErrno(errno, error);
    return fd;
  }
  const std::string target = RealPath(path);
  if (target.empty()) {
    *refusal = FailWithErrno(errno, error);
    return -1;
  }
  if (!IsInsideRoot(root, target)) {
    *refusal = Fail(ContainedRead::kOutside, "a link to " + target + ", outside " + root, error);
    return -1;
  }
  const int resolved = open(target.c_str(), kOpenFlags);
  if (resolved < 0) *refusal = FailWithErrno(errno, error);
  return resolved;
}

}  // namespace

ContainedRead ReadContainedFile(const std::string& root, const std::string& path,
                                size_t max_bytes, std::string* content, std::string* error) {
  ContainedRead refusal = ContainedRead::kUnreadable;
  const Descriptor file(OpenInside(root, path, &refusal, error));
  if (file.get() < 0) return refusal;

  struct stat info;
  if (fstat(file.get(), &info) != 0) return FailWithErrno(errno, error);
  if (!S_ISREG(info.st_mode)) {
    return Fail(ContainedRead::kNotRegular, "not a regular file", error);
  }
  // A folder on the way may be a link; the file must still be inside.
  const std::string where = OpenFilePath(file.get());
  if (!where.empty() && !IsInsideRoot(root, where)) {
    return Fail(ContainedRead::kOutside,
                "reached through a link: it lies in " + where + ", outside " + root, error);
  }
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
    return Fail(ContainedRead::kTooLarge,
                "larger than " + std::to_string(max_bytes) + " bytes", error);
  }

  // The file may grow while it is read: one byte past the bound tells.
  const size_t limit = max_bytes + 1;
  std::string bytes(std::min(static_cast<size_t>(info.st_size) + 1, limit), '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (bytes.size() == limit) break;
      bytes.resize(std::min(bytes.size() * 2, limit));
    }
    const ssize_t got = read(file.get(), &bytes[used], bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FailWithErrno(errno, error);
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  if (used > max_bytes) {
    return Fail(ContainedRead::kTooLarge,
                "larger than " + std::to_string(max_bytes) + " bytes", error);
  }
  bytes.resize(used);
  if (content != nullptr) *content = std::move(bytes);
  return ContainedRead::kRead;
}

PathPlace LocatePath(const std::string& root, const std::string& path, std::string* target) {
  const std::string where = RealPath(path);
  const std::string inside = RealPath(root);
  if (where.empty() || inside.empty()) return PathPlace::kUnresolved;
  if (IsWithin(inside, where)) return PathPlace::kInside;
  if (target != nullptr) *target = where;
  return PathPlace::kOutside;
}

}  // namespace platform
