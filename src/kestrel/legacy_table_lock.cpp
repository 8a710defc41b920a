#include "kestrel/legacy_table_lock.h"

#include <chrono>

#include "base/code_page.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/table_lock.h"

namespace kes {

namespace {

c4::LockDeadline TabulixDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(10LL * kC4LockWait);
}

}  // namespace

bool LegacyTableLock::Lock(const std::wstring& dbf_path, std::string* error) {
  const std::string path = base::WideToUtf8(dbf_path);
  const c4::LockDeadline deadline = TabulixDeadline();
  c4::Error err;
  if (c4::OpenLocked(&file_, path, false, c4::LockMode::kExclusive, deadline, &err)) return true;
  // Where the exclusive lock needs the file open for writing, a table
  // nobody may write keeps its writers out by itself; the shared lock on it
  // still waits for a run that has it.
  if (err.code == e4lock ||
      !c4::OpenLocked(&file_, path, false, c4::LockMode::kShared, deadline, &err)) {
    *error = err.text;
    return false;
  }
  return true;
}

bool LegacyTableLock::LockShared(const std::wstring& dbf_path, std::string* error) {
  c4::Error err;
  if (c4::OpenLocked(&file_, base::WideToUtf8(dbf_path), false, c4::LockMode::kShared,
                     TabulixDeadline(), &err)) {
    return true;
  }
  *error = err.text;
  return false;
}

}  // namespace kes
