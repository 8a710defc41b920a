/*
 * Lists a folder with opendir and readdir, turning each entry's d_type into a ListedType. It calls
 * lstat or stat only for links and for entries whose type the file system leaves unknown. Errors
 * carry the errno text, and entries is appended to, never cleared.
 */
#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/file_system.h"

namespace platform {

namespace {

// Anything that is neither a regular file nor a folder, such as a FIFO, socket or device, is
// kOther.
ListedType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return ListedType::kFile;
  if (S_ISDIR(mode)) return ListedType::kFolder;
  return ListedType::kOther;
}

// The type of what `path` names, links followed.
ListedType StatType(const std::string& path) {
  struct stat info;
  // A failed stat, as for a dangling link, gives kUnknown rather than an error.
  if (stat(path.c_str(), &info) != 0) return ListedType::kUnknown;
  return TypeOfMode(info.st_mode);
}

// `link` is set when the entry itself is a link.
ListedType TypeOf(const std::string& folder, const dirent& entry, bool* link) {
  // Only DT_LNK and a link found by lstat set *link; every other case leaves the caller's false.
  switch (entry.d_type) {
    case DT_REG:
      return ListedType::kFile;
    case DT_DIR:
      return ListedType::kFolder;
    case DT_LNK:
      *link = true;
      return StatType(folder + "/" + entry.d_name);
    case DT_UNKNOWN: {
      // Some file systems do not say; a link among them must be followed.
      const std::string path = folder + "/" + entry.d_name;
      struct stat info;
      if (lstat(path.c_str(), &info) != 0) return ListedType::kUnknown;
      *link = S_ISLNK(info.st_mode);
      return *link ? StatType(path) : TypeOfMode(info.st_mode);
    }
    // Other known d_type values (FIFO, socket, devices) are kOther without any stat.
    default:
      return ListedType::kOther;
  }
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool Fail(int code, std::string* error) {
  if (error != nullptr) *error = ErrorMessage(code);
  return false;
}

}  // namespace

bool ListFolder(const std::string& dir, std::vector<ListedEntry>& entries, std::string* error) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) return Fail(errno, error);
  for (;;) {
    // A null readdir result means either the end or an error, and only errno tells them apart, so
    // errno is reset before each call.
    errno = 0;
    const dirent* entry = readdir(listing.get());
    if (entry == nullptr) break;
    if (IsDotOrDotDot(entry->d_name)) continue;
    ListedEntry listed;
    listed.name = entry->d_name;
    listed.type = TypeOf(dir, *entry, &listed.link);
    entries.push_back(std::move(listed));
  }
  // On a read error, the entries read before it stay in entries.
  if (errno != 0) return Fail(errno, error);
  return true;
}

}  // namespace platform
