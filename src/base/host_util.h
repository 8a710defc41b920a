#pragma once

// Questions about this machine and its network paths: its name and IPv4
// addresses, whether a host name denotes it, network and UNC paths, and a
// port probe. None of them logs or throws; failures end as an empty text,
// an empty list or false.

#include <cstdint>
#include <string>
#include <vector>

namespace base {

// This machine's name, or empty when it cannot be read.
std::wstring GetHostName();

// The IPv4 addresses of this machine's network interfaces as dotted texts,
// in interface order, each once; empty when they cannot be listed.
std::vector<std::string> GetLocalIpv4Addresses();

// Whether the whole text is a dotted address of the 127 network. The three
// numbers after 127 may have one to three digits each, whatever their value.
bool IsLoopbackAddress(const std::wstring& host);

// Whether `host` denotes this machine: "localhost" or the machine's name
// (ignoring ASCII case), a loopback address, or one of the machine's IPv4
// addresses. An empty host never does.
bool IsLocalHost(const std::wstring& host);

// Whether the path lies on the network: it starts with two separators, or
// with the letter and colon of a mapped network drive.
bool IsNetworkPath(const std::wstring& path);

// Whether the path starts with a separator, as UNC paths and root-relative
// paths do.
bool IsUncPath(const std::wstring& path);

// The UNC form of a path on a mapped network drive: Z:\repo on a drive
// mapped to \\server\share gives \\server\share\repo. False, `out`
// untouched, when the path does not start with a mapped drive.
bool GetUncPath(const std::wstring& path, std::wstring& out);

// Whether a TCP socket cannot be bound to the port, on the IPv4 any-address
// or on 127.0.0.1, because the address is in use.
bool IsPortInUse(uint16_t port);

}  // namespace base
