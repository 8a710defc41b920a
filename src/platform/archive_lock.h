#pragma once

// One run at a time on an archive: a run holds an exclusive lock on a file
// of the archive's own from before it reads the archive until it ends. The
// lock is the system's, on a descriptor no child process inherits, so the
// system lets go of it when the holder ends, however it ends, and the
// programs a run starts never hold it. A run that finds the lock held does
// not wait. Paths are UTF-8.
//
// Removing the file by hand must not let a second run in beside the
// holder. On POSIX the holder also locks the folder that holds the file,
// where its file system allows it; on Windows the holder's handle shares
// no delete access, so the file cannot be removed while it is held, and
// another run's open meets a sharing violation, which counts as held.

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

  // Locks the file at `path` without waiting. A missing file is made whole,
  // holding `contents`: no other run ever finds it half written. The lock
  // is taken on the file the path names once it is held: a file put in the
  // path's place meanwhile is opened and locked in turn.
  ArchiveLockResult TryLock(const std::string& path, std::string* error,
                            const std::string& contents = "");
  bool locked() const { return handle_ != kNoHandle; }
  // Whether this lock made the file.
  bool created() const { return created_; }
  // What the held file holds (its first bytes); empty when it cannot be
  // read.
  std::string Contents() const;
  // Replaces what the held file holds. False with `error` set when it
  // cannot be written.
  bool Rewrite(const std::string& contents, std::string* error);
  // Lets go of the lock; with `remove_file` the file goes first, while it
  // is still held, so that no other run locks a file about to vanish.
  void Release(bool remove_file);

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  // The lock on the file's folder (POSIX), when taken.
  std::intptr_t folder_handle_ = kNoHandle;
  std::string path_;
  bool created_ = false;
};

// The step of TryLock that makes the missing file at `path` whole, holding
// `contents`. True when the path names a file now, made by this call
// (`created`) or by another run first; false with the path and the reason
// in `reason`.
bool MakeArchiveLockFile(const std::string& path, const std::string& contents, bool* created,
                         std::string* reason);

// Test seam: runs in TryLock after the file is opened and before it is
// locked, the moment at which another run may replace the file.
void SetArchiveLockOpenedHook(std::function<void()> hook);
void RunArchiveLockOpenedHook();

}  // namespace platform
