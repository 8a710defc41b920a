#include "platform/archive_lock.h"

#include <utility>

namespace platform {

namespace {

std::function<void()>& OpenedHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetArchiveLockOpenedHook(std::function<void()> hook) { OpenedHook() = std::move(hook); }

void RunArchiveLockOpenedHook() {
  if (OpenedHook()) OpenedHook()();
}

}  // namespace platform
