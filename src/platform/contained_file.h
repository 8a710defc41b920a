#pragma once

// Files and folders inside a folder tree the system does not trust (an
// archive on a file server, folders other users may make links in). A small
// file is read only when it is a regular file, never through a link that
// leads out of the tree, and never more than a bound: whatever lies in the
// file's place (a FIFO, a device, a link to either, a huge file) neither
// blocks the reader nor fills its memory. A folder is written in only when
// it still lies inside the tree once every link is resolved. Paths are UTF-8.

#include <cstddef>
#include <string>

namespace platform {

enum class ContainedRead {
  kRead,        // `content` holds the whole file
  kUnreadable,  // the system refused to open or read it (no access, locked,
                // gone, an I/O error); `error` says why
  kNotRegular,  // a folder, FIFO, device or socket
  kOutside,     // reached through a link that leaves `root`
  kTooLarge,    // more than `max_bytes`
};

// Reads `path`, which names an entry below `root`. A link in the file's
// place is followed only when its target lies inside `root`; a link among
// the folders on the way is allowed only when the file still lies inside
// `root` in the end. `content` is set only for kRead; `error` (when given)
// gets a short text for every other result.
ContainedRead ReadContainedFile(const std::string& root, const std::string& path,
                                size_t max_bytes, std::string* content, std::string* error);

// Where a path lies against a root once every link on the way and in its
// place is resolved (on Windows junctions and mount points too), the root
// resolved the same way: the test ReadContainedFile makes of "outside".
enum class PathPlace {
  kInside,      // the root itself or below it
  kOutside,     // `target` (when given) gets where it lies
  kUnresolved,  // the path or the root leads nowhere (missing, a dangling
                // link, no access)
};
PathPlace LocatePath(const std::string& root, const std::string& path, std::string* target);

}  // namespace platform
