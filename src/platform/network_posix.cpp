#include "platform/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/registry.h"

namespace platform {

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

}  // namespace

std::string GetHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
  return name;
}

std::vector<std::string> GetLocalIpv4Addresses() {
  std::vector<std::string> addresses;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return addresses;
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) == nullptr) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.push_back(text);
    }
  }
  freeifaddrs(interfaces);
  return addresses;
}

bool GetMappedDriveRemoteName(const std::wstring& device, size_t buffer_chars, std::wstring* remote) {
  if (device.size() != 2 || !IsAsciiLetter(device[0]) || device[1] != L':') return false;
  RegistryValue value;
  const std::wstring key = std::wstring(L"HKEY_CURRENT_USER\\Network\\") + device[0];
  if (!QueryRegistryValue(key, L"RemotePath", &value)) return false;
  if (value.type != kRegString && value.type != kRegExpandString) return false;
  if (value.text.empty() || !FitsWideBuffer(value, buffer_chars)) return false;
  *remote = value.text;
  return true;
}

}  // namespace platform
