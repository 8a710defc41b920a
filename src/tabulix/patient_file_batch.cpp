#include "tabulix/patient_file_batch.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "base/string_util.h"
#include "platform/c4/raw_file.h"
#include "platform/file_name_case.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "tabulix/ansi_text.h"
#include "tabulix/argument_checks.h"
#include "tabulix/file_data.h"

namespace tabulix {

namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text) c = base::AsciiToLower(c);
  return text;
}

}  // namespace

void PatientFileBatch::Listing::Add(const std::string& name) {
  names.insert(name);
  by_lower.emplace(LowerAscii(name), name);  // the first listed stays
}

bool PatientFileBatch::Listing::Find(const std::string& name, std::string* found) const {
  if (names.count(name) != 0) {
    *found = name;
    return true;
  }
  auto it = by_lower.find(LowerAscii(name));
  if (it == by_lower.end()) return false;
  *found = it->second;
  return true;
}

PatientFileBatch::Listing* PatientFileBatch::Listed(const std::string& root, std::string* error) {
  auto known = roots_.find(root);
  if (known != roots_.end()) return &known->second;
  if (!EnsureFolder(root, error) || !CheckFolderInside(tree_, root, error)) return nullptr;
  std::vector<platform::ListedEntry> entries;
  if (!platform::ListFolder(root, entries, error)) return nullptr;
  Listing& listing = roots_[root];
  for (const platform::ListedEntry& entry : entries) listing.Add(entry.name);
  return &listing;
}

bool PatientFileBatch::Write(const std::string& root, const std::string& number, const std::string& text,
                             std::string* error) {
  if (!IsUsablePatientNumber(number)) {
    if (error) *error = "the patient number \"" + number + "\" cannot name a folder";
    return false;
  }
  Listing* listing = Listed(root, error);
  if (listing == nullptr) return false;
  const std::string name = TrimRight(number);
  std::string on_disk;
  const bool known = listing->Find(name, &on_disk);
  const std::string folder = PathInFolder(root, known ? on_disk : name);
  if (!known) {
    if (!EnsureFolder(folder, error)) return false;
    listing->Add(name);
  } else if (!FolderExists(folder)) {
    if (error) *error = "cannot use " + folder + ": " + std::make_error_code(std::errc::not_a_directory).message();
    return false;
  } else if (!CheckFolderInside(tree_, folder, error)) {
    // A folder made above lies in its root; one found there may be a link.
    return false;
  }
  // A folder just made holds no file under another letter case.
  const std::string file = known ? platform::FindEntryIgnoringCase(folder, kPatientFileName) : kPatientFileName;
  const std::string target = PathInFolder(folder, file);
  c4::Error err;
  if (!c4::ReplaceFileContents(target, text, &err, c4::StageSync::kLater, c4::StageName::kFixed)) {
    if (error) *error = err.text;
    return false;
  }
  written_.push_back(target);
  written_.push_back(folder);
  return true;
}

bool PatientFileBatch::Finish(std::string* error) {
  // One flush per volume the roots lie on.
  std::set<uint64_t> volumes;
  bool whole = true;
  for (const auto& root : roots_) {
    platform::FileIdentity identity;
    if (platform::GetFileIdentity(root.first, identity) && !volumes.insert(identity.volume).second) continue;
    whole = whole && platform::SyncVolume(root.first, nullptr);
  }
  if (whole) return true;
  for (const std::string& path : written_) {
    if (!platform::SyncToDisk(path, error)) return false;
  }
  for (const auto& root : roots_) {
    if (!platform::SyncToDisk(root.first, error)) return false;
  }
  return true;
}

}  // namespace tabulix
