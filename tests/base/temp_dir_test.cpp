// The tests' own temporary folders: those that processes which ended left
// behind are removed, in both builds, and nobody else's.

#include "support/temp_dir.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "platform/process.h"
#include "platform/process_self.h"
#include "support/temp_dir_prefix.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

std::string FolderOf(uint32_t process_id, const std::string& prefix = testing_support::kTestFolderPrefix) {
  return prefix + std::to_string(process_id) + "-aaaa-bbbb-cccc";
}

// The prefix of the other build's folders, whose process ids are not this
// system's.
std::string OtherBuildsPrefix() {
  const std::string linux_prefix = "kestrel-test-";
  return linux_prefix == testing_support::kTestFolderPrefix ? "kestrel-wintest-" : linux_prefix;
}

TEST(TempDirTest, FoldersOfEndedProcessesAreRemovedOthersKept) {
  TempDir scratch;
  // Where each system looks for its temporary folder.
  ScopedEnv tmpdir("TMPDIR", scratch.Utf8());
  ScopedEnv tmp("TMP", scratch.Utf8());
  const std::wstring child = L"\"" + base::Utf8ToWide(BASE_TEST_CHILD) + L"\"";
  const uint32_t ended = platform::StartChild(child + L" exit 0", platform::ChildOptions());
  ASSERT_NE(ended, 0u);
  ASSERT_TRUE(platform::WaitForChild(ended, platform::kInfiniteWait, nullptr));
  const uint32_t running = platform::StartChild(child + L" wait", platform::ChildOptions());
  ASSERT_NE(running, 0u);
  const std::string kept[] = {FolderOf(running), FolderOf(platform::CurrentProcessId()),
                              FolderOf(ended, OtherBuildsPrefix()),
                              std::string(testing_support::kTestFolderPrefix) + "abcd-0123", "other-123-x"};
  fs::create_directories(scratch.path() / FolderOf(ended) / "inner");
  for (const std::string& name : kept) fs::create_directories(scratch.path() / name / "inner");

  testing_support::RemoveLeftoversOfEndedProcesses();

  EXPECT_FALSE(fs::exists(scratch.path() / FolderOf(ended)));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(scratch.path() / name)) << name;
  platform::KillProcess(running);
  platform::WaitForChild(running, platform::kInfiniteWait, nullptr);
}

}  // namespace
