/*
 * Tests base::ListFiles on the tree built by FileListTest. A listing matches the extension
 * regardless of case, descends into subfolders only when asked and never includes folders. It
 * appends full paths to the caller's vector. Relative turns the results into sorted names joined
 * with '/', so the same checks hold on each platform.
 */
#include <algorithm>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/file_list_test.h"
#include "base/file_util.h"
#include "platform/file_system.h"

namespace fs = boost::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using file_list_test::FileListTest;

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
  // folder.jrn from SetUp matches .jrn by name, so its absence in every case shows that folders
  // are skipped; the .dbf case still returns true with no entries.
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
  // Each path is the folder as passed, then the platform separator, then the name.
  EXPECT_EQ(dir_.Wide("sub") + platform::kPathSeparator + L"e.txt", out[1]);
}

TEST_F(FileListTest, NoFolderToListIsAFailure) {
  // A missing path and a path that is a file both fail and leave the vector as it was.
  for (const char* name : {"none", "c.txt"}) {
    std::vector<std::wstring> out = {L"kept"};
    EXPECT_FALSE(base::ListFiles(dir_.Wide(name), L"", true, out)) << name;
    EXPECT_EQ(std::vector<std::wstring>{L"kept"}, out) << name;
  }
}

}  // namespace
