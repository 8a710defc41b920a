#include "platform/registry_cache.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/registry_file.h"
#include "platform/registry_file_stamp.h"

namespace platform {

namespace {

// Longer than the coarsest file time step of a common file system (FAT's).
constexpr long long kSettleNanos = 2 * 1000000000LL;

std::shared_ptr<const RegistryTree> EmptyTree() {
  static const auto empty = std::make_shared<const RegistryTree>();
  return empty;
}

}  // namespace

std::shared_ptr<const RegistryTree> RegistryCache::Get(const std::string& path) {
  // Taken before the read, so that a file changed while being read differs
  // from what was read and is read again next time.
  RegistryFileStamp file;
  if (!StampRegistryFile(path, &file)) return EmptyTree();
  Stamp stamp;
  stamp.path = path;
  stamp.size = file.size;
  stamp.mtime_ns = file.mtime_ns;
  const bool settled = stamp.mtime_ns < file.now_ns - kSettleNanos;

  std::lock_guard<std::mutex> lock(mutex_);
  if (tree_ && settled_ && stamp == stamp_) return tree_;
  std::string bytes;
  if (!ReadRegistryFile(path, &bytes)) return EmptyTree();
  auto tree = std::make_shared<RegistryTree>();
  ParseRegistryFile(bytes, tree.get());  // a file without the header is an empty registry
  ++parse_count_;
  stamp_ = stamp;
  settled_ = settled;
  tree_ = std::move(tree);
  return tree_;
}

size_t RegistryCache::parse_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parse_count_;
}

RegistryCache& ProcessRegistryCache() {
  static RegistryCache cache;
  return cache;
}

}  // namespace platform
