// The file and folder queries.

#include "base/file_util.h"

#include "base/file_util_internal.h"
#include "base/path.h"
#include "platform/file_system.h"

namespace fs = boost::filesystem;

namespace base {

using internal::ToFsPath;

namespace {

constexpr double kBytesPerGb = 1073741824.0;  // 2^30

bool IsRegularFile(const std::wstring& path) {
  boost::system::error_code ec;
  return fs::is_regular_file(fs::status(ToFsPath(path), ec));
}

// Text after the last separator of either kind (or after a drive "C:").
std::wstring LastName(const std::wstring& path) {
  size_t sep = path.find_last_of(L"\\/");
  if (sep != std::wstring::npos) return path.substr(sep + 1);
  if (path.size() > 2 && path[1] == L':') return path.substr(2);
  return path;
}

}  // namespace

bool PathExists(const std::wstring& path) {
  boost::system::error_code ec;
  return internal::Exists(fs::status(ToFsPath(path), ec));
}

bool PathExists(const std::string& path) { return PathExists(Utf8ToWide(path)); }

bool IsDirectory(const std::wstring& path) {
  boost::system::error_code ec;
  return fs::is_directory(fs::status(ToFsPath(path), ec));
}

std::wstring GetFileName(const std::wstring& path) {
  return IsRegularFile(path) ? LastName(path) : std::wstring();
}

std::wstring GetFileStem(const std::wstring& path) {
  if (!IsRegularFile(path)) return std::wstring();
  std::wstring name = LastName(path);
  return name.substr(0, name.size() - GetExtension(name).size());
}

bool IsSamePath(const std::wstring& a, const std::wstring& b) {
  platform::FileIdentity first, second;
  return platform::GetFileIdentity(WideToUtf8(a), first) &&
         platform::GetFileIdentity(WideToUtf8(b), second) && first == second;
}

bool CanOpenPath(const std::wstring& path, uint32_t access) {
  return platform::CanOpen(WideToUtf8(path), access);
}

bool IsPathReadable(const std::wstring& path) { return CanOpenPath(path, kGenericRead); }

bool IsPathWritable(const std::wstring& path) { return CanOpenPath(path, kGenericWrite); }

bool IsPathWritable(const std::string& path) { return IsPathWritable(Utf8ToWide(path)); }

std::wstring GetExeDir() {
  std::string exe = platform::ExecutablePath();
  return exe.empty() ? std::wstring() : GetParentPath(Utf8ToWide(exe));
}

std::wstring GetCurrentDir() { return internal::FromFsPath(fs::current_path()); }

bool SetCurrentDir(const std::wstring& path) {
  boost::system::error_code ec;
  fs::current_path(ToFsPath(path), ec);
  return !ec;
}

bool GetDiskSpace(const std::wstring& folder, float& total_gb, float& free_gb) {
  uint64_t total = 0, free = 0;
  if (!platform::GetDiskSpace(WideToUtf8(folder), total, free)) return false;
  total_gb = static_cast<float>(static_cast<double>(total) / kBytesPerGb);
  free_gb = static_cast<float>(static_cast<double>(free) / kBytesPerGb);
  return true;
}

bool GetDiskUsagePercent(const std::wstring& folder, float& percent) {
  float total = 0, free = 0;
  if (!GetDiskSpace(folder, total, free)) return false;
  // A volume without blocks (a virtual file system) has no usage to give.
  if (total <= 0) return false;
  percent = (total - free) / total * 100;
  return true;
}

}  // namespace base
