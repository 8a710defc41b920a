#pragma once

// The archive's own identity: the UUID in "<repo>/.data/image_repo_uid.txt".
// One read rule serves every reader, so the uid stored with each history row
// is always the uid of the repository's row in `image_repo`.

#include <string>

namespace database {

enum class RepoUidRead {
  kOk,          // `uid` holds the UUID
  kMissing,     // no ".data" folder or no uid file
  kUnreadable,  // the file cannot be read, or is not a UUID once trimmed
};

// "<repo>/.data/image_repo_uid.txt"; the ".data" folder and the file are found
// whatever their letter case, and the names found on disk are used.
std::wstring GetRepoUidFilePath(const std::wstring& repo_path);

// Reads the uid file of the repository. Surrounding ASCII white space (a line
// end an editor added) is removed and the rest must be a UUID: 8-4-4-4-12
// hexadecimal digits of either case, kept as read. `as_read`, when given,
// gets the file's whole text as it stands (for finding a row stored under
// it before trimming was done).
RepoUidRead ReadRepoUidFile(const std::wstring& repo_path, std::wstring& uid,
                            std::wstring* as_read = nullptr);

}  // namespace database
