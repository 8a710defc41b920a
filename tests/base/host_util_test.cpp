#include "base/host_util.h"

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = c - L'a' + L'A';
  }
  return text;
}

TEST(HostUtilTest, HostNameIsTheMachinesName) {
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof(name) - 1), 0);
  EXPECT_EQ(base::GetHostName(), base::AnsiToWide(name));
  EXPECT_FALSE(base::GetHostName().empty());
}

TEST(HostUtilTest, LocalAddressesAreDottedAndIncludeLoopback) {
  const std::vector<std::string> addresses = base::GetLocalIpv4Addresses();
  const std::regex dotted("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}");
  for (const std::string& address : addresses) {
    EXPECT_TRUE(std::regex_match(address, dotted)) << address;
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), address), 1) << address;
  }
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
}

TEST(HostUtilTest, LoopbackAddresses) {
  const struct {
    const wchar_t* host;
    bool loopback;
  } cases[] = {
      {L"127.0.0.1", true},     {L"127.255.0.7", true},   {L"127.999.1.1", true},
      {L"127.0.0.1 ", false},   {L" 127.0.0.1", false},   {L"127.0.0", false},
      {L"127.0.0.1234", false}, {L"128.0.0.1", false},    {L"127.a.0.1", false},
      {L"", false},             {L"localhost", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::IsLoopbackAddress(c.host), c.loopback) << base::WideToUtf8(c.host);
  }
}

TEST(HostUtilTest, LocalHostNames) {
  const std::wstring machine = base::GetHostName();
  struct Case {
    std::wstring host;
    bool local;
  };
  std::vector<Case> cases = {
      {L"localhost", true},
      {L"LOCALHOST", true},
      {L"LocalHost", true},
      {machine, true},
      {Upper(machine), true},
      {L"127.0.0.1", true},
      {L"127.255.0.7", true},
      // An empty machine name must not make an empty host local.
      {L"", false},
      {L"localhost.", false},
      {L"other-machine.invalid", false},
      {L"192.0.2.77", false},  // documentation range, never assigned
      {L"127.0.0.1 ", false},
  };
  for (const std::string& address : base::GetLocalIpv4Addresses()) {
    cases.push_back({base::AnsiToWide(address), true});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(base::IsLocalHost(c.host), c.local) << base::WideToUtf8(c.host);
  }
}

TEST(HostUtilTest, UncPathsStartWithASeparator) {
  const struct {
    const wchar_t* path;
    bool unc;
  } cases[] = {
      {L"\\\\server\\share", true}, {L"\\folder", true}, {L"//server/share", true},
      {L"C:\\folder", false},      {L"folder", false},  {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::IsUncPath(c.path), c.unc) << base::WideToUtf8(c.path);
  }
}

// Mapped drives as Windows keeps them for the user.
class MappedDriveTest : public ::testing::Test {
 protected:
  void WriteRegistry(const std::string& body) {
    testing_support::WriteFile(root_.path() / "registry.reg",
                               "Windows Registry Editor Version 5.00\r\n\r\n" + body);
  }

  TempDir root_;
  ScopedEnv env_{"WINHOST_ROOT", root_.Utf8()};
};

TEST_F(MappedDriveTest, GetsTheUncFormOfAPathOnAMappedDrive) {
  WriteRegistry(
      "[HKEY_CURRENT_USER\\Network\\Z]\r\n"
      "\"RemotePath\"=\"\\\\\\\\server\\\\share\"\r\n"
      "\"UserName\"=\"\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\Network\\Y]\r\n"
      "\"RemotePath\"=dword:00000001\r\n");

  const struct {
    const wchar_t* path;
    bool network;
    bool mapped;
    const wchar_t* unc;
  } cases[] = {
      {L"Z:\\repo", true, true, L"\\\\server\\share\\repo"},
      {L"z:/repo/sub", true, true, L"\\\\server\\share/repo/sub"},
      {L"Z:", true, true, L"\\\\server\\share"},
      {L"C:\\data", false, false, nullptr},  // a local disk
      {L"Y:\\data", false, false, nullptr},  // RemotePath is no text
      {L"X:\\data", false, false, nullptr},  // no such mapping
      {L"Z", false, false, nullptr},
      {L"", false, false, nullptr},
      {L"\\\\server\\share\\repo", true, false, nullptr},
      {L"//server/share", true, false, nullptr},
      {L"/srv/archive", false, false, nullptr},
  };
  for (const auto& c : cases) {
    const std::string label = base::WideToUtf8(c.path);
    EXPECT_EQ(base::IsNetworkPath(c.path), c.network) << label;
    std::wstring out = L"untouched";
    EXPECT_EQ(base::GetUncPath(c.path, out), c.mapped) << label;
    EXPECT_EQ(out, c.unc != nullptr ? c.unc : L"untouched") << label;
  }
}

TEST_F(MappedDriveTest, ARemoteNameMustFitItsBuffer) {
  // 259 characters and the NUL fit the 260 characters the lookup offers.
  const std::string fits = "\\\\\\\\server\\\\" + std::string(259 - 9, 'a');
  const std::string too_long = fits + "b";
  WriteRegistry("[HKEY_CURRENT_USER\\Network\\M]\r\n\"RemotePath\"=\"" + fits + "\"\r\n\r\n" +
                "[HKEY_CURRENT_USER\\Network\\N]\r\n\"RemotePath\"=\"" + too_long + "\"\r\n");

  std::wstring out;
  ASSERT_TRUE(base::GetUncPath(L"M:\\x", out));
  EXPECT_EQ(out.size(), 259u + 2u);
  EXPECT_FALSE(base::GetUncPath(L"N:\\x", out));
  EXPECT_FALSE(base::IsNetworkPath(L"N:\\x"));
}

TEST(HostUtilTest, PortInUseWhileSomethingListensOnIt) {
  using boost::asio::ip::tcp;
  boost::asio::io_context io;
  for (const auto& address : {boost::asio::ip::address_v4::any(),
                              boost::asio::ip::make_address_v4("127.0.0.1")}) {
    tcp::acceptor listener(io, tcp::endpoint(address, 0));
    const uint16_t port = listener.local_endpoint().port();
    EXPECT_TRUE(base::IsPortInUse(port)) << address.to_string();
    listener.close();
    EXPECT_FALSE(base::IsPortInUse(port)) << address.to_string();
  }
}

}  // namespace
