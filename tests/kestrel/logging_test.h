#pragma once

// The program's log in the machine's common application-data folder: under
// the test's machine folder on Linux, the system's on Windows (which the
// tests that write it share one at a time, MACHINE_FOLDERS).

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "kestrel/support/program_folders.h"
#include "support/temp_dir.h"

namespace kestrel_testing {

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_logger_ = spdlog::default_logger(); }

  // Leaves the library as the test found it, so tests share nothing.
  void TearDown() override {
    spdlog::drop("file_logger");
    spdlog::set_default_logger(previous_logger_);
    spdlog::set_level(spdlog::level::info);
    spdlog::flush_on(spdlog::level::off);
  }

  // "ProgramData/PQ", the program's data folder.
  boost::filesystem::path DataDir() const { return folders_.DataDir(); }
  boost::filesystem::path LogDir() const { return DataDir() / "QoraMigrationTool" / "log"; }
  boost::filesystem::path LogFile() const { return LogDir() / "db_upgrade.log"; }

  std::string LogText() const { return testing_support::ReadFile(LogFile()); }

  // The log's lines, each required to end in CR LF.
  std::vector<std::string> LogLines() const {
    const std::string text = LogText();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      EXPECT_TRUE(end > start && text[end - 1] == '\r') << "bare line feed after: " << text.substr(start, end - start);
      lines.push_back(text.substr(start, end - start - 1));
      start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "unterminated last line";
    return lines;
  }

  testing_support::TempDir root_;
  testing_support::ScopedEnv env_{"WINHOST_ROOT", root_.Utf8()};
  testing_support::ProgramFolders folders_{root_.path()};
  std::shared_ptr<spdlog::logger> previous_logger_;
};

}  // namespace kestrel_testing
