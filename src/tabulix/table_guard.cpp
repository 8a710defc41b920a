#include "tabulix/table_guard.h"

#include <algorithm>
#include <chrono>

#include "platform/c4/error.h"
#include "platform/c4/table_lock.h"

namespace tabulix {

bool HeldTableLocks::Lock(const std::string& path, int wait_hundredths, std::string* error) {
  const c4::LockDeadline deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(10LL * std::max(0, wait_hundredths));
  auto file = std::make_unique<c4::RawFile>();
  c4::Error err;
  if (!c4::OpenLocked(file.get(), path, false, c4::LockMode::kExclusive, deadline, &err)) {
    *error = err.text;
    return false;
  }
  files_.push_back(std::move(file));
  return true;
}

}  // namespace tabulix
