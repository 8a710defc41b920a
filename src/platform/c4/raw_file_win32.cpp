#include "platform/c4/raw_file.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cctype>

#include "platform/c4/c4dll.h"
#include "platform/c4/kill_point.h"
#include "platform/win32_text.h"

namespace c4 {

namespace {

using platform::win32::FilePath;

// Others may read, write, and rename or delete the name while the table is
// open, as on Linux: the index rewrite renames a new file over an open one.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string SystemText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + platform::win32::SystemMessage(GetLastError());
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A C runtime descriptor over a handle opened with the share modes above.
int Descriptor(HANDLE handle, bool writable) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (writable ? _O_RDWR : _O_RDONLY) | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

DWORD Piece(size_t size) { return static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size); }

bool WriteAllTo(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, Piece(bytes.size() - done), &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

RawFile::~RawFile() { Close(); }

bool RawFile::Open(const std::string& path, bool writable, Error* err) {
  Close();
  const DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  fd_ = Descriptor(CreateFileW(FilePath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr),
                   writable);
  if (fd_ < 0) return err->Fail(e4open, SystemText("cannot open", path));
  // A named pipe or device in a table file's place is never read from.
  if (GetFileType(HandleOf(fd_)) != FILE_TYPE_DISK) {
    Close();
    return err->Fail(e4open, "cannot open " + path + ": not a regular file");
  }
  path_ = path;
  return true;
}

bool RawFile::Create(const std::string& path, bool replace, Error* err) {
  Close();
  fd_ = Descriptor(CreateFileW(FilePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                               replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                   true);
  if (fd_ < 0) return err->Fail(e4create, SystemText("cannot create", path));
  path_ = path;
  return true;
}

void RawFile::Close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

bool RawFile::ReadAt(uint64_t offset, void* data, size_t size, Error* err) const {
  char* out = static_cast<char*>(data);
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!ReadFile(HandleOf(fd_), out, Piece(size), &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return err->Fail(e4read, "unexpected end of " + path_);
      return err->Fail(e4read, SystemText("cannot read", path_));
    }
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
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!WriteFile(HandleOf(fd_), in, Piece(size), &n, &at) || n == 0) {
      return err->Fail(e4write, SystemText("cannot write", path_));
    }
    in += n;
    offset += n;
    size -= n;
  }
  return true;
}

bool RawFile::Size(uint64_t* size, Error* err) const {
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(HandleOf(fd_), &bytes)) return err->Fail(e4read, SystemText("cannot inspect", path_));
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return true;
}

StagedFile::~StagedFile() {
  if (!temp_.empty()) DeleteFileW(FilePath(temp_).c_str());
}

bool StagedFile::Stage(const std::string& path, const std::string& bytes, Error* err, StageSync sync,
                       StageName naming) {
  if (!temp_.empty()) DeleteFileW(FilePath(temp_).c_str());
  temp_.clear();
  path_ = path;
  sync_ = sync;
  static std::atomic<unsigned> counter{0};
  // The new file keeps the old one's read-only attribute.
  const DWORD old = GetFileAttributesW(FilePath(path).c_str());
  const DWORD attributes = old == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : (old & FILE_ATTRIBUTE_READONLY);
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string name;
  if (naming == StageName::kFixed) {
    // Whatever a cut run left under the fixed name goes first.
    name = path + kStagedTag + "batch";
    if (!DeleteFileW(FilePath(name).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      return err->Fail(e4create, SystemText("cannot create a file beside", path));
    }
    file = CreateFileW(FilePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr);
  }
  for (int tries = 0; naming == StageName::kUnique && tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
    name = path + kStagedTag + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter.fetch_add(1));
    file = CreateFileW(FilePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return err->Fail(e4create, SystemText("cannot create a file beside", path));
  temp_ = name;
  // The rename must never publish a file whose bytes are not all on disk.
  C4_KILL_POINT("staged-sync");
  bool ok = WriteAllTo(file, bytes) && (sync == StageSync::kLater || FlushFileBuffers(file));
  DWORD saved = GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    saved = GetLastError();
  }
  if (ok) return true;
  DeleteFileW(FilePath(temp_).c_str());
  temp_.clear();
  SetLastError(saved == 0 ? ERROR_DISK_FULL : saved);
  return err->Fail(e4write, SystemText("cannot write", path));
}

bool StagedFile::Commit(Error* err) {
  if (temp_.empty()) return err->Fail(e4write, "nothing staged for " + path_);
  C4_KILL_POINT("staged-rename");
  if (!MoveFileExW(FilePath(temp_).c_str(), FilePath(path_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | (sync_ == StageSync::kNow ? MOVEFILE_WRITE_THROUGH : 0))) {
    const DWORD saved = GetLastError();
    DeleteFileW(FilePath(temp_).c_str());
    temp_.clear();
    SetLastError(saved);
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

// Large pages need a privilege that ordinary accounts lack on Windows.
void* AllocateBulk(size_t size) { return ::operator new(size); }

bool ReadWholeFile(const std::string& path, std::string* bytes, Error* err) {
  RawFile file;
  uint64_t size = 0;
  if (!file.Open(path, false, err) || !file.Size(&size, err)) return false;
  bytes->assign(size, '\0');
  return file.ReadAt(0, &(*bytes)[0], size, err);
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(FilePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string NormalizeSeparators(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// The file system ignores case itself; the name is given as stored.
std::string FindIgnoringCase(const std::string& path) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(FilePath(path).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  const size_t slash = path.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
         platform::win32::Utf8(data.cFileName);
}

}  // namespace c4
