// The tests' own temporary folders against what only Linux lets a test
// make: forked processes that end through exit(), and folders without rights.

#include "support/temp_dir.h"
#include "support/temp_dir_prefix.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// The id of a process that has ended and been collected.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// Runs `body` in a forked child that then ends through exit(), as code
// under test may end a test process; its exit code.
template <typename Body>
int InChildEndingThroughExit(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    std::exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Its rights do not keep a leftover folder.
TEST(TempDirTest, ALeftoverFolderWithoutRightsIsRemovedToo) {
  TempDir scratch;
  ScopedEnv tmpdir("TMPDIR", scratch.Utf8());
  const std::string dead = testing_support::kTestFolderPrefix + std::to_string(EndedProcess()) + "-aaaa-bbbb-cccc";
  fs::create_directories(scratch.path() / dead / "locked");
  fs::permissions(scratch.path() / dead / "locked", fs::no_perms);
  testing_support::RemoveLeftoversOfEndedProcesses();
  EXPECT_FALSE(fs::exists(scratch.path() / dead));
}

TEST(TempDirTest, AProcessEndingThroughExitRemovesItsFolders) {
  TempDir scratch;
  ScopedEnv tmpdir("TMPDIR", scratch.Utf8());
  const TempDir parents;  // inherited by the child, but not the child's to remove
  EXPECT_EQ(InChildEndingThroughExit([] {
              static TempDir* leaked = new TempDir;  // never destroyed
              if (!fs::is_directory(leaked->path())) std::_Exit(2);
            }),
            0);
  EXPECT_TRUE(fs::is_directory(parents.path()));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1)
      << "only the parent's folder is left";
}

}  // namespace
