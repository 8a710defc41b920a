#include "platform/registry_file_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <iterator>

namespace platform {

namespace {

long long Nanos(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

}  // namespace

bool StampRegistryFile(const std::string& path, RegistryFileStamp* stamp) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  stamp->size = static_cast<long long>(info.st_size);
  stamp->mtime_ns = Nanos(info.st_mtim);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  stamp->now_ns = Nanos(now);
  return true;
}

bool ReadRegistryFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace platform
