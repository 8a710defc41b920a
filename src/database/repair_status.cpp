#include "database/repair_status.h"

namespace database {

std::string GetRepairStatusText(int code) {
  static const char* const kTexts[] = {
      "OK",
      "Invalid directory",
      "Empty directory",
      "Missing FILEDATA.TXT",
      "Corrupted FILEDATA.TXT",
      "Patient Not Exist In Journal",
      "Patient duplicated",
      "Patient in collision",
      "Internal Error: Failed to create patient",
      "Internal Error: Database operate error",
      "Patient ignored (Already exist)",
      "Patient Not Exist In DB",
  };
  constexpr unsigned kCount = sizeof(kTexts) / sizeof(kTexts[0]);
  // Compared as unsigned so that negative codes fall outside too.
  if (static_cast<unsigned>(code) >= kCount) return "Unknown";
  return kTexts[code];
}

}  // namespace database
