#include "platform/file_name_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace platform {

namespace {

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

}  // namespace

std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  const std::string folder = dir.empty() ? "." : dir;
  struct stat info;
  if (lstat((folder + "/" + name).c_str(), &info) == 0) return name;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return name;
  while (const dirent* entry = readdir(listing.get())) {
    if (AsciiIEquals(entry->d_name, name)) return entry->d_name;
  }
  return name;
}

}  // namespace platform
