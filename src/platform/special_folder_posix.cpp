#include "platform/special_folder.h"

#include <sys/stat.h>

#include <string>

#include "platform/code_page.h"
#include "platform/winhost.h"

namespace platform {

namespace {

constexpr uint32_t kUtf8CodePage = 65001;

// Where a folder id lives under the machine folder; null when unknown.
const char* RelativeFolder(int csidl) {
  switch (csidl) {
    case kCsidlCommonAppData:
      return "ProgramData";
    case kCsidlCommonDocuments:
      return "Users/Public/Documents";
    default:
      return nullptr;
  }
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool GetSpecialFolderPath(int csidl, std::wstring* out) {
  const char* relative = RelativeFolder(csidl);
  if (relative == nullptr) return false;
  std::string root = WinhostRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string path = (root == "/" ? root : root + "/") + relative;
  if (!IsDirectory(path)) return false;
  std::wstring wide;
  if (!DecodeCodePage(kUtf8CodePage, path.data(), path.size(), &wide)) return false;
  *out = wide;
  return true;
}

}  // namespace platform
