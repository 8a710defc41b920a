#include "tabulix/conversion_mend_checks.h"

#include <filesystem>
#include <system_error>

#include "base/string_util.h"
#include "platform/file_system.h"
#include "tabulix/patient_layout.h"

namespace tabulix {

namespace {

std::filesystem::file_status EntryStatus(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(std::filesystem::u8path(path), ec);
}

bool EndsWith(const std::string& name, const char* extension) {
  const std::string ext = extension;
  return name.size() >= ext.size() && base::AsciiIEquals(name.substr(name.size() - ext.size()), ext);
}

const PlannedPair* PairOf(const std::vector<PlannedPair>& pairs, const char* extension) {
  for (const PlannedPair& planned : pairs) {
    if (EndsWith(planned.pair.table, extension)) return &planned;
  }
  return nullptr;
}

bool Disagrees(const std::string& record, const std::string& what, std::string* error) {
  *error = record + " does not agree with the files: " + what + "; nothing was changed";
  return false;
}

}  // namespace

bool HaveOneNameEach(const std::string& record, const std::vector<std::string>& paths, std::string* error) {
  for (const std::string& path : paths) {
    const std::filesystem::file_status status = EntryStatus(path);
    if (!std::filesystem::exists(status)) continue;
    platform::FileIdentity identity;
    if (!std::filesystem::is_regular_file(status) || !platform::GetFileIdentity(path, identity)) {
      *error = record + " cannot be mended: " + path + " is not a plain file; nothing was changed";
      return false;
    }
    if (identity.links != 1) {
      *error = record + " cannot be mended: " + path + " has " + std::to_string(identity.links) +
               " names (hard links), and a file with another name may be another table's or a backup's:"
               " give it this name only; nothing was changed";
      return false;
    }
  }
  return true;
}

bool FilesAgreeWithRecord(const std::string& record, const std::vector<PlannedPair>& pairs, std::string* error) {
  std::vector<std::string> paths;
  for (const PlannedPair& planned : pairs) {
    paths.push_back(planned.table);
    paths.push_back(planned.other);
  }
  if (!HaveOneNameEach(record, paths, error)) return false;
  const PlannedPair* data = PairOf(pairs, ".DBF");
  const PlannedPair* memo = PairOf(pairs, ".FPT");
  for (const PlannedPair& planned : pairs) {
    if (planned.pair.table_id.empty() && &planned != memo) {
      return Disagrees(record, "it says that " + planned.table + " did not exist", error);
    }
  }
  // Where the new and the old data file are now, whether exchanged or not.
  const bool exchanged = data->state != PairState::kBefore;
  const std::string& fresh = exchanged ? data->table : data->other;
  if (DataFileLayout(fresh) != Layout::kCurrent) {
    return Disagrees(record, fresh + " is not a table of the current layout", error);
  }
  if (data->state == PairState::kOldRemoved) return true;
  const std::string& old = exchanged ? data->other : data->table;
  const Layout layout = DataFileLayout(old);
  if (memo->pair.table_id.empty() && layout != Layout::kOldest) {
    return Disagrees(record, "it says that " + memo->table + " did not exist, but " + old +
                                 " is not a table of the oldest layout, the only one without a memo file",
                     error);
  }
  if (layout != Layout::kMiddle && layout != Layout::kOldest) {
    return Disagrees(record, old + " is not a table of an older layout", error);
  }
  return true;
}

}  // namespace tabulix
