#include <algorithm>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_util.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"a.jrn", "b.JRN", "c.txt", "noext", "sub/d.Jrn", "sub/e.txt"}) {
      WriteFile(dir_.path() / file, "x");
    }
    fs::create_directories(dir_.path() / "folder.jrn");
  }

  // Names below the temporary folder with '/' between their parts, sorted,
  // since the listing keeps the platform's order and separator.
  std::vector<std::wstring> Relative(std::vector<std::wstring> paths) {
    std::wstring prefix = dir_.Wide() + platform::kPathSeparator;
    for (std::wstring& path : paths) {
      EXPECT_EQ(0u, path.find(prefix));
      path.erase(0, prefix.size());
      std::replace(path.begin(), path.end(), platform::kPathSeparator, L'/');
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  TempDir dir_;
};

TEST_F(FileListTest, ExtensionIgnoresCaseAndFoldersAreNeverListed) {
  const struct {
    std::wstring extension;
    bool recursive;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L".JRN", false, {L"a.jrn", L"b.JRN"}},
      {L".jrn", true, {L"a.jrn", L"b.JRN", L"sub/d.Jrn"}},
      {L"", false, {L"a.jrn", L"b.JRN", L"c.txt", L"noext"}},
      {L"", true, {L"a.jrn", L"b.JRN", L"c.txt", L"noext", L"sub/d.Jrn", L"sub/e.txt"}},
      {L".dbf", true, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> out;
    EXPECT_TRUE(base::ListFiles(dir_.Wide(), c.extension, c.recursive, out));
    EXPECT_EQ(c.expected, Relative(out)) << c.recursive;
  }
}

TEST_F(FileListTest, AppendsToWhatTheCallerHolds) {
  std::vector<std::wstring> out = {L"kept"};
  EXPECT_TRUE(base::ListFiles(dir_.Wide("sub"), L".txt", false, out));
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(L"kept", out[0]);
  EXPECT_EQ(dir_.Wide("sub") + platform::kPathSeparator + L"e.txt", out[1]);
}

TEST_F(FileListTest, NoFolderToListIsAFailure) {
  for (const char* name : {"none", "c.txt"}) {
    std::vector<std::wstring> out = {L"kept"};
    EXPECT_FALSE(base::ListFiles(dir_.Wide(name), L"", true, out)) << name;
    EXPECT_EQ(std::vector<std::wstring>{L"kept"}, out) << name;
  }
}

}  // namespace
