#include "platform/network.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
#include <winnetwk.h>

#include <algorithm>
#include <vector>

#include "platform/win32_text.h"

namespace platform {

namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// WinSock is started once per process and left running until its end.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace

std::string GetHostName() {
  if (!StartWinsock()) return std::string();
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
  return name;
}

std::vector<std::string> GetLocalIpv4Addresses() {
  std::vector<std::string> addresses;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  for (int tries = 0; tries < 3 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
    buffer.resize(size);
    rc = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                              nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) return addresses;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
      if (address->sin_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) == nullptr) continue;
      if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.push_back(text);
    }
  }
  return addresses;
}

bool GetMappedDriveRemoteName(const std::wstring& device, size_t buffer_chars, std::wstring* remote) {
  if (device.size() != 2 || !IsAsciiLetter(device[0]) || device[1] != L':') return false;
  std::vector<wchar_t> buffer(buffer_chars + 1, L'\0');
  DWORD length = static_cast<DWORD>(buffer_chars);
  if (WNetGetConnectionW(device.c_str(), buffer.data(), &length) != NO_ERROR) return false;
  if (buffer[0] == L'\0') return false;
  *remote = buffer.data();
  return true;
}

}  // namespace platform
