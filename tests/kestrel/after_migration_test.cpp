// The server database backup after a migration: which servers get it, and
// how the backup program's result file becomes the report's line.

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "config/qora_config.h"
#include "kestrel/support/upgrade_fixture.h"
#include "kestrel/upgrade_reporter.h"

namespace upgrade_testing {
namespace {

class AfterMigrationTest : public UpgradeTest {
 protected:
  void TearDown() override {
    config::QoraConfigFile::Instance()->dbServerName = "localhost\\VAVIVIRAZO";
    UpgradeTest::TearDown();
  }

  // Runs `step` on a manager whose report is open, then finishes the
  // report and returns it.
  std::string RunStep(const std::function<void(kes::UpgradeManagerTestPeer&)>& step) {
    fs::create_directories(archive_);
    kes::UpgradeManager manager(archive_root_, 0);
    kes::UpgradeManagerTestPeer peer(manager);
    peer.reporter() = std::make_shared<kes::UpgradeReporter>(0);
    peer.reporter()->SetArchiveInfo(archive_root_, L"TRQ7");
    step(peer);
    testing::internal::CaptureStdout();
    peer.reporter()->Finish(0);
    testing::internal::GetCapturedStdout();
    // Runs within one second share their report file: this run's part.
    const std::string report = ReadReport(peer.reporter()->report_path());
    return report.substr(report.rfind("Migration Start"));
  }

  bool BackupRan() const { return fs::exists(temp_.path() / "backup_args.txt"); }
};

TEST_F(AfterMigrationTest, OnlyTheLocalDefaultInstanceIsBackedUp) {
  const struct {
    const char* server;
    bool backed_up;
  } cases[] = {
      {"localhost\\VAVIVIRAZO", true},
      {"127.0.0.1\\vavivirazo", true},
      {"192.0.2.1\\VAVIVIRAZO", false},
      {"localhost\\OTHER", false},
  };
  InstallBackupTool({testing_support::WriteText(BackupResultFile(), "{\"errorCode\": 0}")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    fs::remove(temp_.path() / "backup_args.txt");
    config::QoraConfigFile::Instance()->dbServerName = c.server;
    const std::string report = RunStep([](kes::UpgradeManagerTestPeer& peer) { peer.AfterMigration(); });
    EXPECT_EQ(BackupRan(), c.backed_up);
    EXPECT_EQ(Contains(report, "QORA DB backup:"), c.backed_up) << report;
  }
}

TEST_F(AfterMigrationTest, ResultFileBecomesTheReportLine) {
  const struct {
    const char* label;
    const char* result;  // written by the program; null: none
    const char* report_line;
    const char* log_line;
  } cases[] = {
      {"done", "{\"errorCode\": 0, \"errorMsg\": \"Done\"}", "[INFO ] QORA DB backup: Done", ""},
      {"disk full", "{\"errorCode\": 3, \"errorMsg\": \"Disk full\"}",
       "[ERROR] QORA DB backup: Disk full", ""},
      {"no code", "{\"errorMsg\": \"Fine\"}", "[INFO ] QORA DB backup: Fine", ""},
      {"no result", nullptr, "[ERROR] QORA DB backup: Failed to load QORA DB backup result.",
       "Failed to open file"},
      {"not an object", "[0, \"Done\"]",
       "[ERROR] QORA DB backup: Failed to load QORA DB backup result.", "Failed to load json"},
      {"code as text", "{\"errorCode\": \"0\", \"errorMsg\": \"Done\"}",
       "[ERROR] QORA DB backup: Failed to load QORA DB backup result.", "Failed to load json"},
      {"message as number", "{\"errorCode\": 0, \"errorMsg\": 7}",
       "[ERROR] QORA DB backup: Failed to load QORA DB backup result.", "Failed to load json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A result left from an earlier run is never read as this run's.
    testing_support::WriteFile(BackupResultFile(), "{\"errorCode\": 0, \"errorMsg\": \"old\"}");
    InstallBackupTool(c.result == nullptr
                          ? ToolSteps{}
                          : ToolSteps{testing_support::WriteText(BackupResultFile(), c.result)});
    const std::string report = RunStep([](kes::UpgradeManagerTestPeer& peer) { peer.BackupQoraDB(); });
    EXPECT_TRUE(Contains(report, c.report_line)) << report;
    EXPECT_TRUE(Contains(log_.Text(), c.log_line));
    EXPECT_EQ(testing_support::ReadFile(temp_.path() / "backup_args.txt"), "--Backup\n");
    EXPECT_TRUE(log_.HasLine("INFO", "Tool exit code: 0."));
  }
  // The backup runs without a method trace of its own.
  EXPECT_FALSE(Contains(log_.Text(), "kes::UpgradeManager::BackupQoraDB")) << log_.Text();
}

TEST_F(AfterMigrationTest, MissingProgramIsAFailedBackup) {
  InstallBackupTool({});
  fs::remove(temp_.path() / "Lumaro" / "QoraDbBackup.exe");
  const std::string report = RunStep([](kes::UpgradeManagerTestPeer& peer) { peer.BackupQoraDB(); });
  const std::string tool = (temp_.path() / "Lumaro" / "QoraDbBackup.exe").string();
  EXPECT_TRUE(Contains(report, "[ERROR] QORA DB backup: Can't find " + tool)) << report;
  EXPECT_TRUE(log_.HasLine("ERROR", "The DB backup tool doesn't exist: " + tool + "."));
}

// An earlier result that cannot be removed says nothing about this run.
TEST_F(AfterMigrationTest, StaleResultThatStaysIsNotRead) {
  const std::string result = BackupResultFile();
  testing_support::WriteFile(result, "{\"errorCode\": 0, \"errorMsg\": \"old\"}");
  if (!SetImmutable(result, true)) GTEST_SKIP() << "no immutable files here";
  InstallBackupTool({});
  const std::string report = RunStep([](kes::UpgradeManagerTestPeer& peer) { peer.BackupQoraDB(); });
  SetImmutable(result, false);
  EXPECT_TRUE(Contains(report, "[ERROR] QORA DB backup: Failed to load QORA DB backup result."))
      << report;
  EXPECT_FALSE(Contains(report, "QORA DB backup: old"));
  EXPECT_TRUE(log_.HasLine("ERROR", "Failed to remove the earlier QORA DB backup result " + result));
}

TEST_F(AfterMigrationTest, EveryMigrationAppendsItsRootInTheAnsiCodePage) {
  archive_root_ = temp_.Wide("Arch\u00e9");
  archive_ = temp_.path() / "Arch\u00e9";
  RunStep([](kes::UpgradeManagerTestPeer& peer) { peer.WriteUpgradeHistory(); });
  RunStep([](kes::UpgradeManagerTestPeer& peer) { peer.WriteUpgradeHistory(); });
  const std::string line = temp_.Utf8("Arch") + "\xe9\r\n";
  EXPECT_EQ(testing_support::ReadFile(CommonAppData() / "PQ/DVD_TRQ/MigratedDBPaths.txt"),
            line + line);
}

}  // namespace
}  // namespace upgrade_testing
