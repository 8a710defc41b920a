#include "platform/archive_lock.h"

#include <utility>

#include "platform/new_file.h"

namespace platform {

namespace {

std::function<void()>& OpenedHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

bool MakeArchiveLockFile(const std::string& path, const std::string& contents, bool* created,
                         std::string* reason) {
  std::string error;
  switch (WriteNewFile(path, contents, &error)) {
    case NewFileResult::kCreated:
      *created = true;
      return true;
    case NewFileResult::kExists:
      *created = false;
      return true;
    case NewFileResult::kFailed:
      break;
  }
  *reason = path + ": " + error;
  return false;
}

void SetArchiveLockOpenedHook(std::function<void()> hook) { OpenedHook() = std::move(hook); }

void RunArchiveLockOpenedHook() {
  if (OpenedHook()) OpenedHook()();
}

}  // namespace platform
