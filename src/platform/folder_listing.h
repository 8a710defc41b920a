#pragma once

// A folder's direct entries read in one pass, each with the type of what it
// names. The file system usually says an entry's type while listing it, so
// most entries cost no extra call; only links and entries of unknown type
// are looked at once more. Paths are UTF-8.

#include <string>
#include <vector>

namespace platform {

enum class ListedType {
  kUnknown,  // the type could not be read (a dangling link, no access)
  kFile,
  kFolder,
  kOther,
};

struct ListedEntry {
  std::string name;
  ListedType type = ListedType::kUnknown;  // links followed
  // The entry itself is a link: a symbolic link, or on Windows any reparse
  // point (a junction, a mount point). Where it leads may lie anywhere.
  bool link = false;
};

// The entries of `dir` but "." and "..", in the order the file system lists
// them. False when the folder cannot be opened or read to its end;
// `entries` then holds what was read before and `error` (when given) the
// system's message.
bool ListFolder(const std::string& dir, std::vector<ListedEntry>& entries, std::string* error);

}  // namespace platform
