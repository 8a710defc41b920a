#include "platform/c4/raw_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/c4/c4dll.h"
#include "platform/c4/kill_point.h"

namespace c4 {

namespace {

std::string SystemText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

}  // namespace

RawFile::~RawFile() { Close(); }

bool RawFile::Open(const std::string& path, bool writable, Error* err) {
  Close();
  // A FIFO or device in a table file's place must not hold the open (or
  // later reads) up: it is opened without waiting and then refused.
  fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) return err->Fail(e4open, SystemText("cannot open", path));
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return err->Fail(e4open, "cannot open " + path + ": not a regular file");
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  path_ = path;
  return true;
}

bool RawFile::Create(const std::string& path, bool replace, Error* err) {
  Close();
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) return err->Fail(e4create, SystemText("cannot create", path));
  path_ = path;
  return true;
}

void RawFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawFile::ReadAt(uint64_t offset, void* data, size_t size, Error* err) const {
  char* out = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err->Fail(e4read, SystemText("cannot read", path_));
    if (n == 0) return err->Fail(e4read, "unexpected end of " + path_);
    out += n;
    offset += n;
    size -= n;
  }
  return true;
}

bool RawFile::WriteAt(uint64_t offset, const void* data, size_t size, Error* err) {
  const char* in = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, in, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return err->Fail(e4write, SystemText("cannot write", path_));
    in += n;
    offset += n;
    size -= n;
  }
  return true;
}

bool RawFile::Size(uint64_t* size, Error* err) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return err->Fail(e4read, SystemText("cannot inspect", path_));
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

StagedFile::~StagedFile() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

namespace {

// A new file under a fixed name: whatever a cut run left there goes first,
// and nothing there is followed or written through.
int CreateFixed(const std::string& temp) {
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return -1;
  return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

bool StagedFile::Stage(const std::string& path, const std::string& bytes, Error* err, StageSync sync,
                       StageName naming) {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  path_ = path;
  sync_ = sync;
  std::string pattern = path + kStagedTag + (naming == StageName::kFixed ? "batch" : "XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = naming == StageName::kFixed ? CreateFixed(pattern) : ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return err->Fail(e4create, SystemText("cannot create a file beside", path));
  temp_ = name.data();
  struct stat old;
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  // The rename must never publish a file whose bytes are not all on disk.
  C4_KILL_POINT("staged-sync");
  bool ok = done == bytes.size() && (sync == StageSync::kLater || ::fsync(fd) == 0);
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok) return true;
  ::unlink(temp_.c_str());
  temp_.clear();
  errno = saved == 0 ? ENOSPC : saved;
  return err->Fail(e4write, SystemText("cannot write", path));
}

bool StagedFile::Commit(Error* err) {
  if (temp_.empty()) return err->Fail(e4write, "nothing staged for " + path_);
  C4_KILL_POINT("staged-rename");
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    errno = saved;
    return err->Fail(e4write, SystemText("cannot replace", path_));
  }
  temp_.clear();
  return true;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, Error* err, StageSync sync,
                         StageName name) {
  StagedFile staged;
  return staged.Stage(path, bytes, err, sync, name) && staged.Commit(err);
}

void* AllocateBulk(size_t size) {
  void* bytes = ::operator new(size);
  constexpr size_t kLargePage = size_t(2) << 20;
  if (size >= 2 * kLargePage) {
    // Only the whole large pages inside the buffer can be advised.
    uintptr_t start = (reinterpret_cast<uintptr_t>(bytes) + kLargePage - 1) & ~(kLargePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(kLargePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
  return bytes;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, Error* err) {
  RawFile file;
  uint64_t size = 0;
  if (!file.Open(path, false, err) || !file.Size(&size, err)) return false;
  bytes->assign(size, '\0');
  return file.ReadAt(0, &(*bytes)[0], size, err);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string NormalizeSeparators(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string FindIgnoringCase(const std::string& path) {
  if (FileExists(path)) return path;
  std::string folder = FolderOf(path);
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return path;
  std::string found = path;
  while (struct dirent* entry = ::readdir(dir)) {
    if (SameIgnoringCase(name, entry->d_name)) {
      found = (folder == "/" ? "" : folder) + "/" + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace c4
