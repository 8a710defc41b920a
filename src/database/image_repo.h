#pragma once

// One row of the server's table `image_repo`: a folder of patient folders
// (an archive root) known to the imaging server, identified by the UUID kept
// in the folder's ".data/image_repo_uid.txt".

#include <ctime>
#include <string>

namespace database {

struct ImageRepo {
  int id = 0;
  std::wstring uid;
  std::wstring path;
  // 1 for the server's active repository; any non-zero value counts as
  // active when writing.
  int active = 0;
  // Set by a write or a read only.
  std::tm create_time{};
  std::tm update_time{};
};

// Result of GetOrCreateImageRepo and (0, 2, 3 only) FileGetOrCreateRepoUid,
// passed as a plain int. Scoped in a struct because RepairStatus already
// puts an `Ok` into this namespace.
struct ImageRepoResult {
  enum Value : int {
    Ok = 0,
    RepoPathMissing = 1,   // the repository folder does not exist
    UidReadFailed = 2,     // the uid file exists but cannot be read or is not a UUID
    UidCreateFailed = 3,   // ".data" or the uid file cannot be created
    DbFailed = 4,          // the lookup, the update or the insert failed
  };
};

}  // namespace database
