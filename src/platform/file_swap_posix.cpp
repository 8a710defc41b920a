/*
 * Gives the file swap its Linux calls: renameat2 flags give the one-step exchange and the move
 * that refuses an existing name, and plain rename replaces. Because a plain rename replaces an
 * open file at once, nothing ever waits and the hook is dropped. fsync and syncfs push a file or a
 * whole volume to disk. Every failure goes through Fail, which puts a description before the errno
 * text.
 */
#include "platform/file_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"

namespace platform {

namespace {

// Always returns false, so callers can write return Fail(...) or ok || Fail(...); error may be
// null.
bool Fail(int code, const std::string& what, std::string* error) {
  if (error) *error = what + ": " + ErrorMessage(code);
  return false;
}

}  // namespace

bool ExchangeFiles(const std::string& a, const std::string& b, std::string* error, void (*between)()) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
    return Fail(errno, "cannot exchange " + a + " and " + b, error);
  }
  // Runs only after the exchange succeeded, never when it failed.
  if (between) between();
  return true;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to, std::string* error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  return Fail(errno, "cannot rename " + from + " to " + to, error);
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string* error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  return Fail(errno, "cannot rename " + from + " to " + to, error);
}

void SetReplaceWaitHook(ReplaceWaitHook) {}

bool SyncToDisk(const std::string& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(errno, "cannot open " + path, error);
  // errno is read for the message before close runs, and the descriptor is closed whether fsync
  // failed or not.
  bool ok = ::fsync(fd) == 0 || Fail(errno, "cannot write " + path + " to disk", error);
  ::close(fd);
  return ok;
}

bool SyncVolume(const std::string& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(errno, "cannot open " + path, error);
  bool ok = ::syncfs(fd) == 0 || Fail(errno, "cannot write the volume of " + path + " to disk", error);
  ::close(fd);
  return ok;
}

}  // namespace platform
