#pragma once

// The file-system part of the floor: the archive walked with only the calls
// a patient folder needs, whatever the tool makes of them.

#include <string>

namespace kestrel_bench {

struct ArchiveWalk {
  long patient_folders = 0;
  long files = 0;            // stat'ed in the patient folders
  long file_data_read = 0;   // "FILEDATA.TXT" files read whole
  double seconds = 0;
};

// Lists the root and each bucket below it (hidden folders left out), lists
// each patient folder in a bucket, stats every entry there and reads its
// "FILEDATA.TXT" (any letter case) where it has one. Throws
// std::runtime_error when a folder cannot be listed.
ArchiveWalk WalkArchive(const std::string& root);

}  // namespace kestrel_bench
