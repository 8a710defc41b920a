// The quarantine folder of an archive, in both builds.

#include "base/product_util.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::TempDir;

class QuarantineTest : public ::testing::Test {
 protected:
  std::wstring Wide(const std::string& relative) const { return root_.Wide(relative); }
  std::wstring Below(const std::string& folder, const std::wstring& name) const {
    return Wide(folder) + platform::kPathSeparator + name;
  }

  TempDir root_;
};

TEST_F(QuarantineTest, QuarantineFolderIsCreatedOrReused) {
  fs::create_directories(root_.path() / "archive");

  const std::wstring quarantine = base::GetQuarantineDir(Wide("archive"));
  EXPECT_EQ(quarantine, Below("archive", L"Quarantine"));
  ASSERT_TRUE(fs::is_directory(quarantine));

  testing_support::WriteFile(root_.path() / "archive/Quarantine/kept.txt", "x");
  EXPECT_EQ(base::GetQuarantineDir(Wide("archive")), quarantine);
  EXPECT_TRUE(fs::exists(root_.path() / "archive/Quarantine/kept.txt"));

  // Nothing can be created below a file, whoever runs the test.
  testing_support::WriteFile(root_.path() / "file", "x");
  EXPECT_EQ(base::GetQuarantineDir(Wide("file")), L"");
}

// The archive comes from Windows: its quarantine folder may be stored in
// another letter case, and a file of that name is no folder.
TEST_F(QuarantineTest, QuarantineFolderFoundWhateverItsCaseAndNeverAFile) {
  fs::create_directories(root_.path() / "lower/quarantine");
  EXPECT_EQ(base::GetQuarantineDir(Wide("lower")), Below("lower", L"quarantine"));
  EXPECT_FALSE(fs::exists(root_.path() / "lower/Quarantine") &&
               !fs::equivalent(root_.path() / "lower/Quarantine", root_.path() / "lower/quarantine"));

  fs::create_directories(root_.path() / "blocked");
  testing_support::WriteFile(root_.path() / "blocked/Quarantine", "x");
  EXPECT_EQ(base::GetQuarantineDir(Wide("blocked")), L"");
}

}  // namespace
