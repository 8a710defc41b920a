#pragma once

// Plain file access for the table files: positioned reads and writes that
// either move every byte or fail, and the replace-by-rename the index
// rewrite needs. Paths are UTF-8; both "/" and "\" separate folders.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "platform/c4/error.h"

namespace c4 {

class RawFile {
 public:
  RawFile() = default;
  ~RawFile();
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  bool Open(const std::string& path, bool writable, Error* err);
  // Makes a new empty file; an existing one is replaced only when asked.
  bool Create(const std::string& path, bool replace, Error* err);
  void Close();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  bool ReadAt(uint64_t offset, void* data, size_t size, Error* err) const;
  bool WriteAt(uint64_t offset, const void* data, size_t size, Error* err);
  bool Size(uint64_t* size, Error* err) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// When a staged file reaches the disk: before its rename (kNow), or with a
// whole batch of files that the caller flushes at once (kLater), which
// spares a flush per file where many small files are written together.
enum class StageSync { kNow, kLater };

// The tag between a staged file's target name and what makes it unique:
// no person or other program names a file so, and a run that finds one
// knows it for a staged copy that a cut run left.
constexpr const char* kStagedTag = ".tabulix-staged-";

// Which name a staged file takes: one of its own, so that runs may stage
// the same file at once (kUnique), or one fixed per target (kFixed), for
// a run that holds the table alone: a staged file that a cut run left
// under it is taken over by the next.
enum class StageName { kUnique, kFixed };

// New contents for a file, written and synced to a temporary file beside
// it first, then renamed over it by Commit, so that a reader finds the old
// or the new file, never a mix, and a failure before Commit leaves the old
// file as it was. The new file keeps the old one's permissions. A staged
// file that is not committed is removed.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool Stage(const std::string& path, const std::string& bytes, Error* err,
             StageSync sync = StageSync::kNow, StageName name = StageName::kUnique);
  bool Commit(Error* err);

 private:
  std::string path_;
  StageSync sync_ = StageSync::kNow;
  std::string temp_;  // empty when nothing is staged
};

// Whether `name` is one that a staged file for `target_name` (both names
// without a folder) takes before Commit: what a killed run leaves.
bool IsStagedNameOf(const std::string& name, const std::string& target_name);
// The same for the names staged files took before they carried the tag:
// "<target>.<six letters or digits>" and "<target>.<process>-<count>".
// Only a run that knows it staged `target_name` itself may take such a
// name for its own: people name files so too.
bool IsEarlierStagedNameOf(const std::string& name, const std::string& target_name);

// Stages `bytes` for `path` and commits them at once.
bool ReplaceFileContents(const std::string& path, const std::string& bytes, Error* err,
                         StageSync sync = StageSync::kNow, StageName name = StageName::kUnique);

// Reads a whole file; false when it cannot be read.
// Allocates what a file's bulk is read into: its bytes are left as they
// are (the read fills them), and a large buffer is laid on large pages
// where the system offers them, as the pages of a large table are all
// touched at once.
void* AllocateBulk(size_t size);

template <typename T>
struct BulkAllocator {
  using value_type = T;
  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateBulk(n * sizeof(T))); }
  void deallocate(T* p, size_t) { ::operator delete(p); }
  template <typename U>
  void construct(U* p) { ::new (static_cast<void*>(p)) U; }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
  bool operator==(const BulkAllocator&) const { return true; }
  bool operator!=(const BulkAllocator&) const { return false; }
};

bool ReadWholeFile(const std::string& path, std::string* bytes, Error* err);

bool FileExists(const std::string& path);

// The path written with the system's separators: "\" turned into "/" on
// Linux, "/" into "\" on Windows.
std::string NormalizeSeparators(const std::string& path);

// The path of the entry of the folder of `path` whose name equals the last
// part of `path` ignoring ASCII case, an exact match first; `path` itself
// when nothing matches. Tables come from Windows, where names ignore case.
std::string FindIgnoringCase(const std::string& path);

}  // namespace c4
