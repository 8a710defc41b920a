// A write that fails as on a full disk, through /dev/full.

#include "base/file_io.h"

#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = boost::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileIoTest, WriteLineToFileReportsAFailedWrite) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Opening succeeds; the bytes cannot be written when they are flushed.
  EXPECT_FALSE(base::WriteLineToFile(L"/dev/full", "x", true));
}

}  // namespace
