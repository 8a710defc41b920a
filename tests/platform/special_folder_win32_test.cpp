// On Windows the special folders are the system's own, as its environment
// also names them.

#include "platform/special_folder.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(value, n);
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST(SpecialFolderWin32Test, TheSharedFoldersAreTheSystems) {
  const std::wstring program_data = Variable(L"ProgramData");
  const std::wstring public_folder = Variable(L"PUBLIC");
  ASSERT_FALSE(program_data.empty());
  ASSERT_FALSE(public_folder.empty());
  const struct {
    int csidl;
    std::wstring expected;
  } cases[] = {{platform::kCsidlCommonAppData, program_data},
               {platform::kCsidlCommonDocuments, public_folder + L"\\Documents"}};
  for (const auto& c : cases) {
    std::wstring path;
    ASSERT_TRUE(platform::GetSpecialFolderPath(c.csidl, &path)) << c.csidl;
    EXPECT_TRUE(SameFolder(path, c.expected)) << c.csidl;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
}

}  // namespace
