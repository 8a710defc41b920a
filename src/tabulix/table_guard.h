#pragma once

// The table lock of data files held without opening them as tables: a run
// that finishes or undoes a conversion holds the table's data file, and
// the conversion's new one, exclusively, whatever their contents, so that
// whichever of the two the table's name comes to hold, no other run reads
// or writes it meanwhile. A run that already has the table open must close
// it first: the lock of one file is never taken twice.

#include <memory>
#include <string>
#include <vector>

#include "platform/c4/raw_file.h"

namespace tabulix {

class HeldTableLocks {
 public:
  HeldTableLocks() = default;
  HeldTableLocks(const HeldTableLocks&) = delete;
  HeldTableLocks& operator=(const HeldTableLocks&) = delete;

  // Locks the file `path` names exclusively, waiting at most
  // `wait_hundredths` as writers do; when the name comes to hold another
  // file meanwhile, that file is locked instead. False with the reason.
  bool Lock(const std::string& path, int wait_hundredths, std::string* error);
  // Lets go of every lock taken.
  void Release() { files_.clear(); }

 private:
  std::vector<std::unique_ptr<c4::RawFile>> files_;
};

}  // namespace tabulix
