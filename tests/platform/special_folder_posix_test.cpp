// The special folders' Linux stand-in: the machine's shared folders under
// WINHOST_ROOT.

#include "platform/special_folder.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using platform::GetSpecialFolderPath;
using testing_support::ScopedEnv;
using testing_support::TempDir;

TEST(SpecialFolderTest, FindsTheSharedFoldersUnderTheMachineFolder) {
  TempDir root;
  boost::filesystem::create_directories(root.path() / "ProgramData");
  boost::filesystem::create_directories(root.path() / "Users/Public/Documents");
  struct Case {
    int csidl;
    const char* relative;
  } cases[] = {{platform::kCsidlCommonAppData, "ProgramData"},
               {platform::kCsidlCommonDocuments, "Users/Public/Documents"}};
  // A trailing separator on the machine folder changes nothing.
  for (const std::string& env : {root.Utf8(), root.Utf8() + "/"}) {
    ScopedEnv winhost("WINHOST_ROOT", env);
    for (const Case& c : cases) {
      std::wstring path;
      EXPECT_TRUE(GetSpecialFolderPath(c.csidl, &path)) << c.csidl;
      EXPECT_EQ(path, root.Wide(c.relative)) << env;
    }
  }
}

TEST(SpecialFolderTest, MissingFolderOrUnknownIdFails) {
  TempDir root;
  ScopedEnv winhost("WINHOST_ROOT", root.Utf8());
  testing_support::WriteFile(root.path() / "ProgramData", "a file, not a folder");
  for (int csidl : {platform::kCsidlCommonAppData, platform::kCsidlCommonDocuments, 5}) {
    std::wstring path = L"untouched";
    EXPECT_FALSE(GetSpecialFolderPath(csidl, &path)) << csidl;
    EXPECT_EQ(path, L"untouched");
  }
  // The shell creates nothing without its create flag.
  EXPECT_FALSE(boost::filesystem::exists(root.path() / "Users"));
}

}  // namespace
