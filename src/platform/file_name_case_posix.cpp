/*
 * Finds a folder entry's stored name where names are case-sensitive: an exact lstat first, then a
 * listing compared with ASCII case folded, taking the first match. A link counts as existing only
 * when its target can be reached by stat. FindEntryIgnoringCase runs the same lookup and drops the
 * existence answer.
 */
#include "platform/file_name_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace platform {

namespace {

// Equal only when both strings end together and each byte matches after folding A-Z to a-z; bytes
// outside A-Z, such as UTF-8 letters, must match exactly.
bool AsciiIEquals(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// Whether a stat of `path` succeeds, a link followed to its end.
bool Follows(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  std::string found;
  FindExistingEntryIgnoringCase(dir, name, found);
  return found;
}

bool FindExistingEntryIgnoringCase(const std::string& dir, const std::string& name,
                                   std::string& found) {
  found = name;
  // An empty dir means the current folder, so "" and "x" look up ./x.
  const std::string folder = dir.empty() ? "." : dir;
  struct stat info;
  // An exact name wins without any listing.
  if (lstat((folder + "/" + name).c_str(), &info) == 0) {
    return !S_ISLNK(info.st_mode) || Follows(folder + "/" + name);
  }
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return false;
  while (const dirent* entry = readdir(listing.get())) {
    if (!AsciiIEquals(entry->d_name, name)) continue;
    found = entry->d_name;
    // DT_UNKNOWN may hide a link, so it takes the same stat as DT_LNK.
    const bool may_be_link = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
    return !may_be_link || Follows(folder + "/" + found);
  }
  return false;
}

}  // namespace platform
