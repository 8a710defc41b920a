#pragma once

// What the registry cache asks of the file system: when the registry file
// last changed, and its bytes. Paths are UTF-8.

#include <string>

namespace platform {

struct RegistryFileStamp {
  long long size = -1;
  long long mtime_ns = 0;  // last write, nanoseconds since the epoch
  long long now_ns = 0;    // the system clock when the stamp was taken
};

// False when `path` is missing or not a regular file.
bool StampRegistryFile(const std::string& path, RegistryFileStamp* stamp);

// The whole file; false when it cannot be read.
bool ReadRegistryFile(const std::string& path, std::string* bytes);

}  // namespace platform
