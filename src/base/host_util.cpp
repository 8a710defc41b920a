#include "base/host_util.h"

#include <algorithm>
#include <regex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "base/code_page.h"
#include "base/string_util.h"
#include "platform/network.h"

namespace base {

namespace {

// Binds a fresh socket to the endpoint without any socket option, so that
// an address another socket holds is reported rather than shared.
bool BindFindsAddressInUse(const boost::asio::ip::tcp::endpoint& endpoint) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code error;
  socket.open(endpoint.protocol(), error);
  if (error) return false;
  socket.bind(endpoint, error);
  return error == boost::asio::error::address_in_use;
}

}  // namespace

std::wstring GetHostName() { return AnsiToWide(platform::GetHostName()); }

std::vector<std::string> GetLocalIpv4Addresses() { return platform::GetLocalIpv4Addresses(); }

bool IsLoopbackAddress(const std::wstring& host) {
  static const std::wregex kLoopback(L"^127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$");
  return std::regex_match(host, kLoopback);
}

bool IsLocalHost(const std::wstring& host) {
  // An unreadable machine name is empty too; it must not make "" local.
  if (host.empty()) return false;
  if (AsciiIEquals(host, std::wstring(L"localhost"))) return true;
  if (AsciiIEquals(host, GetHostName())) return true;
  if (IsLoopbackAddress(host)) return true;
  const std::vector<std::string> addresses = GetLocalIpv4Addresses();
  return std::find(addresses.begin(), addresses.end(), WideToAnsi(host)) != addresses.end();
}

bool IsPortInUse(uint16_t port) {
  using boost::asio::ip::tcp;
  const tcp::endpoint endpoints[] = {
      tcp::endpoint(boost::asio::ip::address_v4::any(), port),
      tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port),
  };
  for (const tcp::endpoint& endpoint : endpoints) {
    if (BindFindsAddressInUse(endpoint)) return true;
  }
  return false;
}

}  // namespace base
