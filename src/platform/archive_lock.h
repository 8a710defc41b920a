#pragma once

// One run at a time on an archive: a run holds an exclusive lock on a file
// of the archive's own from before it reads the archive until it ends. The
// lock is the system's, on a descriptor no child process inherits, so the
// system lets go of it when the holder ends, however it ends, and the
// programs a run starts never hold it. A run that finds the lock held does
// not wait. Paths are UTF-8.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class ArchiveLockResult {
  kLocked,  // this process holds the lock
  kHeld,    // another holder has it; nothing was changed
  kFailed,  // the file could not be opened or locked; `error` says why
};

class ArchiveLock {
 public:
  ArchiveLock() = default;
  ~ArchiveLock() { Release(false); }
  ArchiveLock(const ArchiveLock&) = delete;
  ArchiveLock& operator=(const ArchiveLock&) = delete;

  // Locks the file at `path`, made when missing, without waiting. The lock
  // is taken on the file the path names once it is held: a file put in the
  // path's place meanwhile is opened and locked in turn.
  ArchiveLockResult TryLock(const std::string& path, std::string* error);
  bool locked() const { return handle_ != kNoHandle; }
  // Whether this lock made the file.
  bool created() const { return created_; }
  // Lets go of the lock; with `remove_file` the file goes first, while it
  // is still held, so that no other run locks a file about to vanish.
  void Release(bool remove_file);

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  std::string path_;
  bool created_ = false;
};

// Test seam: runs in TryLock after the file is opened and before it is
// locked, the moment at which another run may replace the file.
void SetArchiveLockOpenedHook(std::function<void()> hook);
void RunArchiveLockOpenedHook();

}  // namespace platform
