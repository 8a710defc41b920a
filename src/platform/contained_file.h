#pragma once

// Reading a small file that lies inside a folder tree the system does not
// trust (an archive on a file server): only a regular file is read, never
// through a link that leads out of the tree, and never more than a bound.
// Whatever lies in the file's place (a FIFO, a device, a link to either, a
// huge file) neither blocks the reader nor fills its memory. Paths are UTF-8.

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

// Whether `path`, every link on the way resolved (on Windows junctions and
// mount points too), lies outside `root`, resolved the same way: the place
// ReadContainedFile calls kOutside. `target` (when given) then gets where
// it lies. A path that cannot be resolved (missing, a dangling link) leads
// nowhere: false.
bool LeadsOutside(const std::string& root, const std::string& path, std::string* target);

}  // namespace platform
