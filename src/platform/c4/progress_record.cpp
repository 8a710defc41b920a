#include "platform/c4/progress_record.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace c4 {

namespace {

bool EntryExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::u8path(path), ec));
}

std::string FolderOf(const std::string& dbf_path) {
  const size_t slash = dbf_path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : dbf_path.substr(0, slash);
}

}  // namespace

std::string ProgressRecordPath(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + kProgressRecordName;
  return folder + static_cast<char>(platform::kPathSeparator) + kProgressRecordName;
}

bool HasPendingTableWork(const std::string& dbf_path) {
  const std::string path = ProgressRecordPath(FolderOf(dbf_path));
  return EntryExists(path) || EntryExists(path + kProgressRecordUpdateSuffix);
}

}  // namespace c4
