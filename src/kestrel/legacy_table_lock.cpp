#include "kestrel/legacy_table_lock.h"

#include <chrono>

#include "base/code_page.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/table_lock.h"

namespace kes {

bool LegacyTableLock::Lock(const std::wstring& dbf_path, std::string* error) {
  const std::string path = base::WideToUtf8(dbf_path);
  const c4::LockDeadline deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(10LL * kC4LockWait);
  c4::Error err;
  for (;;) {
    // The exclusive lock is a write lock, which the system grants only on a
    // file open for writing. A table nobody may write keeps its writers out
    // by itself; the shared lock on it still waits for a run that has it.
    c4::LockMode mode = c4::LockMode::kExclusive;
    if (!file_.Open(path, true, &err)) {
      mode = c4::LockMode::kShared;
      if (!file_.Open(path, false, &err)) {
        *error = err.text;
        return false;
      }
    }
    if (!c4::LockTable(file_, mode, deadline, &err)) {
      *error = err.text;
      return false;
    }
    if (c4::StillNamedByPath(file_)) return true;
    // A writer renamed a new table over the file while we waited for it:
    // the new one is the table now.
    file_.Close();
  }
}

}  // namespace kes
