// The log where only the Linux stand-ins let a test put it: a machine
// without a common application-data folder, and a disk that refuses every
// write.

#include "kestrel/logging.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "kestrel/logging_test.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using kestrel_testing::LoggingTest;
using testing_support::ScopedEnv;
using testing_support::TempDir;

TEST_F(LoggingTest, NoCommonFolderMeansNoLogAndNothingCreated) {
  TempDir bare;
  ScopedEnv env("WINHOST_ROOT", bare.Utf8());
  const auto before = spdlog::default_logger();
  EXPECT_TRUE(kes::GetDataDir().empty());
  EXPECT_FALSE(kes::InitLogging());
  EXPECT_EQ(spdlog::default_logger(), before);
  EXPECT_TRUE(fs::is_empty(bare.path()));
}

// A full disk: every write to /dev/full fails with ENOSPC.
TEST_F(LoggingTest, ALineTheDiskRefusesIsNoticedAndToldOnce) {
  fs::create_directories(LogDir());
  fs::create_symlink("/dev/full", LogFile());
  ASSERT_TRUE(kes::InitLogging());
  EXPECT_FALSE(kes::LogWriteFailed());
  testing::internal::CaptureStderr();
  LOG_INFO("first");
  LOG_INFO("second");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(kes::LogWriteFailed());
  EXPECT_EQ(err.find("Write log failed: "), 0u) << err;
  EXPECT_EQ(err.find("Write log failed: ", 1), std::string::npos) << err;
}

}  // namespace
