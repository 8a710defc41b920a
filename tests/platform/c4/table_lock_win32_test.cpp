// Windows puts a new table file in an old one's place in two steps, and a
// run that opens the table in between finds nothing at its name: the open
// waits for the name to come back, within its tolerance, and a table that
// is really missing still fails.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "platform/c4/raw_file.h"
#include "platform/c4/table_lock.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

class NameGapTest : public ::testing::Test {
 protected:
  ~NameGapTest() override { c4::SetNameGapHook(nullptr); }

  bool Open(const std::string& path, c4::Error* err) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    return c4::OpenLocked(&file_, path, false, c4::LockMode::kShared, deadline, err);
  }

  testing_support::TempDir dir_;
  c4::RawFile file_;
};

TEST_F(NameGapTest, AnOpenInTheGapWaitsForTheNameToComeBack) {
  testing_support::WriteFile(dir_.path() / "PATIENTS.DBF.exchange", "old table");
  int gaps = 0;
  c4::SetNameGapHook([&](const std::string&) {
    if (++gaps == 2) fs::rename(dir_.path() / "PATIENTS.DBF.exchange", dir_.path() / "PATIENTS.DBF");
  });
  c4::Error err;
  ASSERT_TRUE(Open(dir_.Utf8("PATIENTS.DBF"), &err)) << err.text;
  EXPECT_EQ(gaps, 2);
  EXPECT_TRUE(c4::StillNamedByPath(file_));
}

TEST_F(NameGapTest, AMissingTableFailsOnceTheToleranceIsOver) {
  int gaps = 0;
  c4::SetNameGapHook([&](const std::string&) { ++gaps; });
  c4::Error err;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Open(dir_.Utf8("PATIENTS.DBF"), &err));
  EXPECT_GE(std::chrono::steady_clock::now() - start, c4::NameGapTolerance());
  EXPECT_GT(gaps, 0);
  EXPECT_NE(err.text.find("PATIENTS.DBF"), std::string::npos) << err.text;
}

}  // namespace
