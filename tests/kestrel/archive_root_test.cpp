#include "kestrel/archive_root.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/path.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Runs in the temporary folder, so that relative roots have a known base.
class ArchiveRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(cwd_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  TempDir cwd_;
  fs::path previous_;
};

TEST_F(ArchiveRootTest, MakesTheRootAbsoluteWithoutTrailingSeparators) {
  const std::wstring cwd = base::Utf8ToWide(fs::current_path().string());
  const struct {
    std::wstring given;
    std::wstring expected;
  } cases[] = {
      {L"/data/repo", L"/data/repo"},
      {L"/data/repo/", L"/data/repo"},
      {L"/data/repo//", L"/data/repo"},
      {L"/data/repo\\", L"/data/repo"},
      {L"/", L"/"},
      {L"//", L"/"},
      {L"repo", cwd + L"/repo"},
      {L"repo/", cwd + L"/repo"},
      {L"./repo/./sub//", cwd + L"/repo/sub"},
      {L".", cwd},
      {L"../repo", cwd + L"/../repo"},
      // Roots written the Windows way are absolute already.
      {L"D:\\repo\\", L"D:\\repo"},
      {L"D:\\", L"D:\\"},
      {L"D:\\\\", L"D:\\"},
      {L"D:", L"D:"},
      {L"\\\\server\\share\\", L"\\\\server\\share"},
      {L"", L""},
  };
  // Whichever separator was typed, the root is written the system's way.
  for (const auto& c : cases) {
    EXPECT_EQ(kes::NormalizeArchiveRoot(c.given), base::WithSystemSeparators(c.expected))
        << base::WideToUtf8(c.given);
  }
}

TEST_F(ArchiveRootTest, RelativeRootInAVanishedCurrentFolderThrows) {
  fs::path gone = cwd_.path() / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);
  EXPECT_EQ(kes::NormalizeArchiveRoot(L"/data"), L"/data");
  EXPECT_THROW(kes::NormalizeArchiveRoot(L"repo"), fs::filesystem_error);
}

TEST(ArchiveRootUncTest, OnlyARootOnAMappedDriveChanges) {
  TempDir machine;
  ScopedEnv env("WINHOST_ROOT", machine.Utf8());
  testing_support::WriteFile(machine.path() / "registry.reg",
                             "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Network\\Z]\r\n"
                             "\"RemotePath\"=\"\\\\\\\\server\\\\share\"\r\n");
  const struct {
    std::wstring given;
    std::wstring expected;
  } cases[] = {
      {L"Z:\\repo", L"\\\\server\\share\\repo"},
      {L"z:\\", L"\\\\server\\share\\"},
      {L"C:\\repo", L"C:\\repo"},
      {L"\\\\other\\share\\repo", L"\\\\other\\share\\repo"},
      {L"\\folder", L"\\folder"},
      {L"/data/repo", L"/data/repo"},
  };
  for (const auto& c : cases) {
    std::wstring out = L"untouched";
    EXPECT_TRUE(kes::GetArchiveRootUncForm(c.given, out)) << base::WideToUtf8(c.given);
    EXPECT_EQ(out, c.expected) << base::WideToUtf8(c.given);
  }
}

}  // namespace
