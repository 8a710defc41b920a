#pragma once

#include <string>

#include "platform/c4/raw_file.h"

namespace kes {

// The legacy patient table's lock, the one tabulix takes when it opens the
// table. Exclusive, as its writers take it: while the backup moves the
// table's files, a writer waits, and then finds the table gone instead of
// writing into a table that is half moved. Shared, as its readers take it:
// a writer's change is whole before the table is looked at or copied. The
// lock ends with the object.
class LegacyTableLock {
 public:
  // Waits for the lock as long as tabulix would. False, with the reason in
  // `error`, when the table cannot be opened or another program keeps it.
  bool Lock(const std::wstring& dbf_path, std::string* error);
  bool LockShared(const std::wstring& dbf_path, std::string* error);

 private:
  c4::RawFile file_;
};

}  // namespace kes
