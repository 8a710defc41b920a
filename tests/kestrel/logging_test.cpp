/*
 * Tests the kes logging setup through the LoggingTest fixture, which gives the expected data, log
 * folder and log file paths and reads the log back as text or lines. Except for the folder and
 * level-name tests, each test calls InitLogging first, logs through the LOG_ macros or a method
 * trace, and then inspects the file. The tests cover the folder layout, the exact line pattern,
 * escaping of control characters, traces that survive exceptions, level filtering, parsing of
 * level names, failure when a folder or file is in the way, and size-based rotation.
 */
#include "kestrel/logging.h"

#include <unistd.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "base/track_method_log.h"
#include "kestrel/logging_test.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

using kestrel_testing::LoggingTest;

// `text` centred in thirty columns, the odd blank on the right.
std::string Centred(const std::string& text) {
  // pad is unsigned, so text must be at most 30 characters; "logging_test.cpp:182" has 20, giving
  // 5 blanks on each side, and a 21-character text gives 4 left and 5 right.
  const size_t pad = 30 - text.size();
  return std::string(pad / 2, ' ') + text + std::string(pad - pad / 2, ' ');
}

void TracedMethod(bool fail) {
  // The trace writes Enter when constructed and Leave when destroyed, so the throw below still
  // produces the Leave line.
  kes::TrackMethodLog trace("kes::UpgradeManager::Upgrade");
  if (fail) throw std::runtime_error("failed");
}

TEST_F(LoggingTest, FoldersLieUnderTheCommonApplicationData) {
  EXPECT_EQ(kes::GetDataDir(), DataDir().wstring());
  // Asking for the data path does not create it, whereas the log folder is found to exist after
  // GetLogDir.
  EXPECT_FALSE(fs::exists(DataDir()));  // the data folder is not created
  EXPECT_EQ(kes::GetToolDataDir(), (DataDir() / "QoraMigrationTool").wstring());
  EXPECT_EQ(kes::GetLogDir(), LogDir().wstring());
  EXPECT_TRUE(fs::is_directory(LogDir()));
}

TEST_F(LoggingTest, LogFileLinesFollowThePattern) {
  ASSERT_TRUE(kes::InitLogging());
  ASSERT_TRUE(fs::is_regular_file(LogFile()));
  EXPECT_EQ(spdlog::default_logger()->name(), "file_logger");

  // line is the number of the first LOG_INFO below, and the expected entries add fixed offsets to
  // it, so adding a line between the log calls shifts every expected location.
  const int line = __LINE__ + 1;
  LOG_INFO(std::string(79, '-'));
  LOG_INFO("Init logging successfully.");
  TracedMethod(false);
  LOG_WARN("careful");
  LOG_FATAL("broken {}", 7);

  const std::string here = "logging_test.cpp:";
  // The Enter and Leave entries report a location inside kestrel/logging.h, not the caller, so
  // editing that header moves these expected numbers.
  const std::string expected[] = {
      "[INFO ] [" + Centred(here + std::to_string(line)) + "] " + std::string(79, '-'),
      "[INFO ] [" + Centred(here + std::to_string(line + 1)) + "] Init logging successfully.",
      "[DEBUG] [" + Centred("kestrel/logging.h:23") + "] Enter : kes::UpgradeManager::Upgrade()",
      "[DEBUG] [" + Centred("kestrel/logging.h:27") + "] Leave : kes::UpgradeManager::Upgrade()",
      "[WARN ] [" + Centred(here + std::to_string(line + 3)) + "] careful",
      "[FATAL] [" + Centred(here + std::to_string(line + 4)) + "] broken 7",
  };
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 6u) << LogText();
  // The prefix is a timestamp with milliseconds and UTC offset, a padded thread id and this
  // process's id; only the captured remainder is compared.
  const std::regex prefix(
      "\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} [+-]\\d{2}:\\d{2}\\] "
      "\\[T:\\d+ *\\] \\[P:" + std::to_string(getpid()) + " *\\] (.*)");
  for (size_t k = 0; k < lines.size(); ++k) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[k], match, prefix)) << lines[k];
    EXPECT_EQ(match[1], expected[k]);
  }
}

// Paths and values are written with their control characters escaped, so
// that each log line stays one record.
TEST_F(LoggingTest, ControlCharactersInMessagesAreEscaped) {
  ASSERT_TRUE(kes::InitLogging());
  // The explicit length of 8 keeps the embedded NUL and everything after it.
  LOG_INFO("path:{}. value:{}.", "/a/P1\r\n[ERROR] forged",
           std::string("N\0L\x01\x1f\x7f\te", 8));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u) << LogText();
  // CR, LF and tab become \r, \n and \t, other control bytes and 0x7f become \x escapes, and the
  // forged "[ERROR]" stays inside the same line.
  const std::string tail = "path:/a/P1\\r\\n[ERROR] forged. value:N\\x00L\\x01\\x1f\\x7f\\te.";
  // The length check comes first so the substr start cannot wrap around.
  ASSERT_GE(lines[0].size(), tail.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
}

TEST_F(LoggingTest, ThrowingTracedMethodStillLeaves) {
  ASSERT_TRUE(kes::InitLogging());
  EXPECT_THROW(TracedMethod(true), std::runtime_error);
  const std::string text = LogText();
  // Both entries end in CRLF.
  EXPECT_NE(text.find("Enter : kes::UpgradeManager::Upgrade()\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Leave : kes::UpgradeManager::Upgrade()\r\n"), std::string::npos) << text;
}

TEST_F(LoggingTest, SetLogLevelSilencesTheTracesBelowIt) {
  ASSERT_TRUE(kes::InitLogging());
  kes::SetLogLevel("info");
  EXPECT_EQ(spdlog::default_logger()->level(), spdlog::level::info);
  EXPECT_EQ(spdlog::default_logger()->flush_level(), spdlog::level::info);
  TracedMethod(false);                                        // debug: dropped
  { base::TrackMethodLog trace("database::RepairHistoryDao::Insert"); }  // info: written
  // From warn on, the info-level trace below writes nothing, which leaves exactly two lines.
  kes::SetLogLevel("warn");
  { base::TrackMethodLog trace("database::ImageRepoDao::GetOrCreateImageRepo"); }

  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u) << LogText();
  EXPECT_NE(lines[0].find("[INFO ] [") , std::string::npos);
  EXPECT_NE(lines[0].find("Enter : database::RepairHistoryDao::Insert()"), std::string::npos);
  EXPECT_NE(lines[1].find("Leave : database::RepairHistoryDao::Insert()"), std::string::npos);
}

TEST_F(LoggingTest, LogLevelFromNameIsExactWithDebugAsFallback) {
  struct Case {
    const char* name;
    int level;
  } cases[] = {{"trace", 0}, {"debug", 1}, {"info", 2},   {"warn", 3},     {"error", 4},
               {"fatal", 5}, {"Debug", 1}, {"critical", 1}, {"off", 1},    {"", 1},
               {"INFO", 1},  {"info ", 1}};
  // Only the exact lowercase names map to 0 through 5; a different case, a trailing blank, an
  // empty name, "critical" and "off" all fall back to debug's 1.
  for (const Case& c : cases) EXPECT_EQ(kes::LogLevelFromName(c.name), c.level) << '"' << c.name << '"';
}

TEST_F(LoggingTest, UnusableLogFolderOrFileFailsInitLogging) {
  struct Case {
    const char* what;
    const char* in_the_way;  // a file where a folder belongs, or a folder where the file belongs
    bool is_folder;
  } cases[] = {{"data folder is a file", "PQ", false},
               {"log folder is a file", "PQ/QoraMigrationTool/log", false},
               {"log file cannot be opened", "PQ/QoraMigrationTool/log/db_upgrade.log", true}};
  for (const Case& c : cases) {
    // Each case starts without a data folder so the previous case's obstacle is gone.
    fs::remove_all(DataDir());
    // Obstacle paths are relative to the data folder's parent, where the case labels place the
    // data folder at PQ.
    const fs::path in_the_way = DataDir().parent_path() / c.in_the_way;
    if (c.is_folder) {
      fs::create_directories(in_the_way);
    } else {
      testing_support::WriteFile(in_the_way, "x");
    }
    const auto before = spdlog::default_logger();
    // A failed init must leave the default logger as it was and register no "file_logger".
    EXPECT_FALSE(kes::InitLogging()) << c.what;
    EXPECT_EQ(spdlog::default_logger(), before) << c.what;
    EXPECT_EQ(spdlog::get("file_logger"), nullptr) << c.what;
  }
}

TEST_F(LoggingTest, LogRotatesAtFiveMebibytes) {
  ASSERT_TRUE(kes::InitLogging());
  const std::string filler(1000, 'x');
  // 5300 lines of 1000 bytes plus their prefixes exceed 5242880 bytes (5 MiB), forcing at least
  // one rotation.
  for (int k = 0; k < 5300; ++k) LOG_DEBUG(filler);
  const fs::path rotated = LogDir() / "db_upgrade.1.log";
  ASSERT_TRUE(fs::exists(rotated));
  EXPECT_LE(fs::file_size(rotated), 5242880u);
  // The rotated file lies within 1200 bytes of the limit, roughly one line with its prefix, so
  // rotation happens only when the next line would not fit.
  EXPECT_GT(fs::file_size(rotated), 5242880u - 1200);
  EXPECT_LT(fs::file_size(LogFile()), 5242880u);
}

}  // namespace
