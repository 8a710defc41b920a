// The registry service on Windows reads the system's registry: the test
// writes a key of its own with the Win32 API and reads it back through the
// service.

#include "platform/registry.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::QueryRegistryValue;
using platform::RegistryKeyExists;
using platform::RegistryValue;

std::vector<uint8_t> Bytes(const void* data, size_t size) {
  const auto* first = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(first, first + size);
}

// A key of the current user's, one per test process, removed with all it
// holds at the end.
class RegistryWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    subkey_ = L"Software\\KestrelPlatformTests\\" + std::to_wstring(GetCurrentProcessId());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    if (key_ != nullptr) RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, subkey_.c_str());
  }

  void Set(const wchar_t* name, DWORD type, const std::vector<uint8_t>& data) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  }
  void SetText(const wchar_t* name, DWORD type, const std::wstring& text) {  // with its NUL
    Set(name, type, Bytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
  }

  std::wstring Path() const { return L"HKEY_CURRENT_USER\\" + subkey_; }

  std::wstring subkey_;
  HKEY key_ = nullptr;
};

TEST_F(RegistryWin32Test, ReadsWhatTheSystemHolds) {
  SetText(nullptr, REG_SZ, L"default text");
  SetText(L"InstallDir", REG_SZ, L"C:\\Program Files\\Lumaro\\ \u00e9");
  SetText(L"Path", REG_EXPAND_SZ, L"%SystemRoot%");
  Set(L"List", REG_MULTI_SZ, Bytes(L"a\0bc\0", 6 * sizeof(wchar_t)));
  const DWORD count = 42;
  Set(L"Count", REG_DWORD, Bytes(&count, sizeof(count)));
  const uint64_t big = 0x0102030405060708ULL;
  Set(L"Big", REG_QWORD, Bytes(&big, sizeof(big)));
  Set(L"Blob", REG_BINARY, {0x00, 0xFF, 0x10});

  RegistryValue value;
  ASSERT_TRUE(QueryRegistryValue(Path(), L"", &value));
  EXPECT_EQ(value.type, platform::kRegString);
  EXPECT_EQ(value.text, L"default text");
  EXPECT_EQ(value.bytes.size(), sizeof(L"default text"));
  ASSERT_TRUE(QueryRegistryValue(Path(), L"InstallDir", &value));
  EXPECT_EQ(value.text, L"C:\\Program Files\\Lumaro\\ \u00e9");
  ASSERT_TRUE(QueryRegistryValue(Path(), L"Path", &value));
  EXPECT_EQ(value.type, platform::kRegExpandString);
  EXPECT_EQ(value.text, L"%SystemRoot%");  // read as stored, not expanded
  ASSERT_TRUE(QueryRegistryValue(Path(), L"List", &value));
  EXPECT_EQ(value.type, platform::kRegMultiString);
  EXPECT_EQ(value.text, L"a");
  EXPECT_EQ(value.bytes, Bytes(L"a\0bc\0", 6 * sizeof(wchar_t)));
  ASSERT_TRUE(QueryRegistryValue(Path(), L"Count", &value));
  EXPECT_EQ(value.type, platform::kRegDword);
  EXPECT_EQ(value.dword, 42u);
  ASSERT_TRUE(QueryRegistryValue(Path(), L"Big", &value));
  EXPECT_EQ(value.type, platform::kRegQword);
  EXPECT_EQ(value.bytes, Bytes(&big, sizeof(big)));
  EXPECT_EQ(value.dword, 0u);
  ASSERT_TRUE(QueryRegistryValue(Path(), L"Blob", &value));
  EXPECT_EQ(value.type, platform::kRegBinary);
  EXPECT_EQ(value.bytes, std::vector<uint8_t>({0x00, 0xFF, 0x10}));
}

TEST_F(RegistryWin32Test, NamesMatchIgnoringCaseAndHivesTakeShortForms) {
  SetText(L"InstallDir", REG_SZ, L"here");
  for (const std::wstring& path : {Path(), L"HKCU\\" + subkey_, L"hkey_current_user\\SOFTWARE\\kestrelplatformtests\\" +
                                                                    std::to_wstring(GetCurrentProcessId())}) {
    RegistryValue value;
    ASSERT_TRUE(QueryRegistryValue(path, L"installdir", &value));
    EXPECT_EQ(value.text, L"here");
  }
  EXPECT_TRUE(RegistryKeyExists(L"HKCU"));
  EXPECT_TRUE(RegistryKeyExists(L"HKLM\\SOFTWARE"));
}

TEST_F(RegistryWin32Test, TellsAMissingKeyFromAMissingValue) {
  RegistryValue value;
  value.text = L"untouched";
  EXPECT_FALSE(QueryRegistryValue(Path(), L"Missing", &value));
  EXPECT_TRUE(RegistryKeyExists(Path()));
  EXPECT_FALSE(QueryRegistryValue(Path() + L"\\Missing", L"", &value));
  EXPECT_FALSE(RegistryKeyExists(Path() + L"\\Missing"));
  EXPECT_FALSE(RegistryKeyExists(L"HKEY_NOWHERE\\Software"));
  EXPECT_EQ(value.text, L"untouched");
}

}  // namespace
