#include "platform/registry_file_stamp.h"

#include <fstream>
#include <iterator>

#include "platform/win32_text.h"

namespace platform {

namespace {

// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr long long kEpochDifference = 116444736000000000LL;

long long Nanos(const FILETIME& time) {
  const long long ticks = static_cast<long long>(
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kEpochDifference) * 100;
}

}  // namespace

bool StampRegistryFile(const std::string& path, RegistryFileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(win32::FilePath(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  stamp->size = static_cast<long long>(
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  stamp->mtime_ns = Nanos(info.ftLastWriteTime);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  stamp->now_ns = Nanos(now);
  return true;
}

bool ReadRegistryFile(const std::string& path, std::string* bytes) {
  std::ifstream in(win32::FilePath(path).c_str(), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace platform
