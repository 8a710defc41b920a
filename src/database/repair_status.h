#pragma once

// The outcome of one patient folder, as stored in the repair history and
// printed in the reports. Passed around as a plain int.

#include <string>

namespace database {

enum RepairStatus {
  Ok = 0,
  InvalidDirectory = 1,
  EmptyDirectory = 2,
  MissingFileData = 3,
  CorruptedFileData = 4,
  NotInJournal = 5,
  Duplicated = 6,
  InCollision = 7,
  CreatePatientFailed = 8,
  DatabaseError = 9,
  AlreadyExists = 10,
  NotInDb = 11,
};

// The status's text; "Unknown" for every code outside 0..11.
std::string GetRepairStatusText(int code);

}  // namespace database
