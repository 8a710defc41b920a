#pragma once

// One row of table `history` of database "Migration": the outcome of one
// patient folder of an upgrade.

#include <string>

#include <boost/optional.hpp>

namespace database {

// Replaces the archive root at the front of stored paths.
extern const std::wstring kImageRepoPlaceholder;  // "%ImageRepo%"
// The repair mark UpdateToFixed writes into field1.
extern const std::wstring kRepairFixed;           // "Fixed"

struct RepairHistory {
  int id = 0;
  std::wstring patient_dir;
  std::wstring qora_repo_uid;
  int status = -1;  // a RepairStatus code
  boost::optional<std::wstring> patient_info;
  boost::optional<std::wstring> field1;
};

}  // namespace database
