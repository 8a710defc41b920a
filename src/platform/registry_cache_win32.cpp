#include "platform/registry_cache.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "platform/registry_file.h"
#include "platform/win32_text.h"

namespace platform {

namespace {

constexpr long long kNanosPerSecond = 1000000000LL;
// Longer than the coarsest file time step of a common file system (FAT's).
constexpr long long kSettleNanos = 2 * kNanosPerSecond;

// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr long long kEpochDifference = 116444736000000000LL;

long long Nanos(const FILETIME& time) {
  const long long ticks = static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                                 time.dwLowDateTime);
  return (ticks - kEpochDifference) * 100;
}

std::shared_ptr<const RegistryTree> EmptyTree() {
  static const auto empty = std::make_shared<const RegistryTree>();
  return empty;
}

// Reads and parses the whole file; false when it cannot be read.
bool ReadTree(const std::string& path, RegistryTree* tree) {
  std::ifstream in(win32::FilePath(path).c_str(), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  ParseRegistryFile(bytes, tree);  // a file without the header is an empty registry
  return true;
}

}  // namespace

std::shared_ptr<const RegistryTree> RegistryCache::Get(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(win32::FilePath(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return EmptyTree();
  }
  // Taken before the read, so that a file changed while being read differs
  // from what was read and is read again next time.
  Stamp stamp;
  stamp.path = path;
  stamp.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                      info.nFileSizeLow);
  stamp.mtime_ns = Nanos(info.ftLastWriteTime);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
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
