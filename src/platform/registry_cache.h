#pragma once

// Keeps the registry file parsed once per process: the file is read again
// only when its path, size or modification time changed since the last
// read. A file modified in the last two seconds is read on every call, as
// a rewrite of the same size within the file system's clock tick would keep
// its time. Safe to call from several threads.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "platform/registry_tree.h"

namespace platform {

class RegistryCache {
 public:
  // The keys of the file at `path`; an empty tree when there is no file or
  // it cannot be read. The tree stays valid for as long as it is held, even
  // when a later call reads a changed file.
  std::shared_ptr<const RegistryTree> Get(const std::string& path);

  // How many times a file was parsed (a test seam).
  size_t parse_count() const;

 private:
  // What tells one version of the file from the next.
  struct Stamp {
    std::string path;
    long long size = -1;
    long long mtime_ns = 0;
    bool operator==(const Stamp& other) const {
      return path == other.path && size == other.size && mtime_ns == other.mtime_ns;
    }
  };

  mutable std::mutex mutex_;
  Stamp stamp_;
  bool settled_ = false;  // whether stamp_ was old enough to be trusted
  std::shared_ptr<const RegistryTree> tree_;
  size_t parse_count_ = 0;
};

// The cache that the registry queries of this process share.
RegistryCache& ProcessRegistryCache();

}  // namespace platform
