// The network-path part of host_util.h.

#include <string>

#include "base/host_util.h"
#include "platform/network.h"

namespace base {

namespace {

// The buffer, in wide characters, that the remote name of a mapped drive is
// read into; a longer name does not fit and the lookup fails.
constexpr size_t kRemoteNameChars = 260;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool GetMappedDriveRemoteName(const std::wstring& device, std::wstring* remote) {
  return platform::GetMappedDriveRemoteName(device, kRemoteNameChars, remote);
}

}  // namespace

bool IsNetworkPath(const std::wstring& path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  std::wstring remote;
  return GetMappedDriveRemoteName(path.substr(0, 2), &remote);
}

bool IsUncPath(const std::wstring& path) { return !path.empty() && IsSeparator(path[0]); }

bool GetUncPath(const std::wstring& path, std::wstring& out) {
  if (path.size() < 2) return false;
  std::wstring remote;
  if (!GetMappedDriveRemoteName(path.substr(0, 2), &remote)) return false;
  out = remote + path.substr(2);
  return true;
}

}  // namespace base
