#include "base/track_method_log.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/captured_log.h"

namespace {

using testing_support::CapturedLog;

void TracedMethod(bool fail) {
  base::TrackMethodLog trace("database::ImageRepoDao::CreateImageRepo");
  if (fail) throw std::runtime_error("no database");
}

// The part of a captured line between the level and the message.
std::string Location(const std::string& line) {
  const size_t first = line.find('|');
  return line.substr(first + 1, line.rfind('|') - first - 1);
}

TEST(TrackMethodLogTest, WritesEntryAndExitAtInfoWithTheHeadersLocation) {
  CapturedLog log;
  TracedMethod(false);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 5), "INFO|");
  EXPECT_EQ(lines[1].substr(0, 5), "INFO|");
  EXPECT_EQ(lines[0].substr(lines[0].rfind('|')), "|Enter : database::ImageRepoDao::CreateImageRepo()");
  EXPECT_EQ(lines[1].substr(lines[1].rfind('|')), "|Leave : database::ImageRepoDao::CreateImageRepo()");
  // The location is the header's, never the traced method's file.
  EXPECT_EQ(Location(lines[0]).rfind("base/track_method_log.h:", 0), 0u) << lines[0];
  EXPECT_NE(Location(lines[0]), Location(lines[1]));
  EXPECT_NE(Location(lines[0]).find("|base::TrackMethodLog::TrackMethodLog"), std::string::npos);
  EXPECT_NE(Location(lines[1]).find("|base::TrackMethodLog::~TrackMethodLog"), std::string::npos);
}

TEST(TrackMethodLogTest, ThrowingMethodStillWritesItsExitLine) {
  CapturedLog log;
  EXPECT_THROW(TracedMethod(true), std::runtime_error);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("Leave : database::ImageRepoDao::CreateImageRepo()"), std::string::npos);
}

TEST(TrackMethodLogTest, SilentAboveInfo) {
  {
    CapturedLog log(spdlog::level::warn);
    TracedMethod(false);
    EXPECT_TRUE(log.Lines().empty());
  }
  CapturedLog log(spdlog::level::info);
  TracedMethod(false);
  EXPECT_EQ(log.Lines().size(), 2u);
}

}  // namespace
