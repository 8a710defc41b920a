#pragma once

// Stand-ins for the networking calls the system makes: the machine's name
// and addresses (WinSock) and the remote name of a mapped drive
// (WNetGetConnectionW).

#include <string>
#include <vector>

namespace platform {

// The machine's host name in the ANSI code page; empty when it cannot be read.
std::string GetHostName();

// The IPv4 addresses of the machine's interfaces in dotted form, each once.
std::vector<std::string> GetLocalIpv4Addresses();

// The remote name ("\\server\share") of a mapped drive such as "Z:", read
// from where Windows keeps the user's mapped drives: the registry key
// HKEY_CURRENT_USER\Network\<letter>, value "RemotePath". False for a device
// that is not mapped, or whose remote name does not fit a buffer of
// `buffer_chars` wide characters with its terminating NUL.
bool GetMappedDriveRemoteName(const std::wstring& device, size_t buffer_chars, std::wstring* remote);

}  // namespace platform
