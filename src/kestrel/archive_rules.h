#pragma once

// Questions the tool asks about an archive on disk: its legacy generation,
// whether a folder is in the imaging server's own layout, whether a patient
// folder holds anything worth migrating (and whether one names its patient
// only through the legacy store), and where a patient folder keeps its
// data.

#include <regex>
#include <string>
#include <vector>

#include "kestrel/dir_entries.h"

namespace kes {

// Subfolders and side files that do not make a patient folder worth
// migrating. The patterns match whole names, case-sensitively; the fixed
// names are compared ignoring ASCII case.
extern const std::vector<std::wregex> kIgnorableFolderPatterns;
extern const std::vector<std::wregex> kIgnorableFilePatterns;
extern const std::vector<std::wstring> kIgnorableFileNames;

// The legacy generation (TrqVersion) of the archive root, 0 when none.
int GetTrqVersion(const std::wstring& archive_root);

// A folder named by 20 to 32 letters and digits holding a ".trq_data"
// subfolder.
bool IsQoraPatientFolder(const std::wstring& path);

// True when the folder holds only ignorable entries. "FILEDATA.TXT" counts
// as ignorable only when `allow_file_data` is set. A folder that cannot be
// listed is not empty: nothing is known about what it holds.
bool IsEmptyPatientDir(const std::wstring& patient_dir, bool allow_file_data);
// The same rule on a folder's listing, made by a caller that has it.
bool IsEmptyListing(const std::vector<DirEntry>& entries, bool allow_file_data);

// True, with its path in `folder`, at the first patient folder of a bucket
// ("P.KXM" and the like) that has content but no "FILEDATA.TXT": only the
// legacy store can name its patient. A folder or bucket that cannot be
// listed, or that a link leads out of the archive to, names nothing.
bool FindBucketFolderWithoutFileData(const std::wstring& archive_root, std::wstring& folder);

bool IsIgnorableFolder(const std::wstring& name);
bool IsIgnorableFile(const std::wstring& name);

// The folder's ".data" subfolder, created when missing; empty on failure.
std::wstring GetPatientDataDir(const std::wstring& patient_dir);

}  // namespace kes
