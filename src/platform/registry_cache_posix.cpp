#include "platform/registry_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "platform/registry_file.h"

namespace platform {

namespace {

constexpr long long kNanosPerSecond = 1000000000LL;
// Longer than the coarsest file time step of a common file system (FAT's).
constexpr long long kSettleNanos = 2 * kNanosPerSecond;

long long Nanos(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * kNanosPerSecond + time.tv_nsec;
}

std::shared_ptr<const RegistryTree> EmptyTree() {
  static const auto empty = std::make_shared<const RegistryTree>();
  return empty;
}

// Reads and parses the whole file; false when it cannot be read.
bool ReadTree(const std::string& path, RegistryTree* tree) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  ParseRegistryFile(bytes, tree);  // a file without the header is an empty registry
  return true;
}

}  // namespace

std::shared_ptr<const RegistryTree> RegistryCache::Get(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return EmptyTree();
  // Taken before the read, so that a file changed while being read differs
  // from what was read and is read again next time.
  Stamp stamp;
  stamp.path = path;
  stamp.size = static_cast<long long>(info.st_size);
  stamp.mtime_ns = Nanos(info.st_mtim);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const bool settled = stamp.mtime_ns < Nanos(now) - kSettleNanos;

  std::lock_guard<std::mutex> lock(mutex_);
  if (tree_ && settled_ && stamp == stamp_) return tree_;
  auto tree = std::make_shared<RegistryTree>();
  if (!ReadTree(path, tree.get())) return EmptyTree();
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
