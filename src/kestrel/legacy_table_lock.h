#pragma once

#include <string>

#include "platform/c4/raw_file.h"

namespace kes {

// The legacy patient table's exclusive lock, the one its writers (tabulix)
// take when they open it: while the backup moves the table's files, a
// writer waits, and then finds the table gone instead of writing into a
// table that is half moved. The lock ends with the object.
class LegacyTableLock {
 public:
  // Waits for the lock as long as a writer would. False, with the reason in
  // `error`, when the table cannot be opened or another program keeps it.
  bool Lock(const std::wstring& dbf_path, std::string* error);

 private:
  c4::RawFile file_;
};

}  // namespace kes
