/*
 * Tests the migration and sanity check reports end to end: each test makes a reporter, sets the
 * archive info, which creates the report file under the machine's shared folder (redirected into a
 * temporary folder through WINHOST_ROOT), reports folders by status code, and finishes. The file
 * is then read back through Lines, with time stamps stripped, and compared line by line. The
 * loggers titled "Migration" and "Sanity Check" must leave spdlog's registry before a file is read
 * and after each test, so that the next reporter can take the same title. Console output from
 * Finish is captured, both to check the printed path and to keep the test output quiet.
 */
#include "kestrel/upgrade_reporter.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <spdlog/details/os.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "kestrel/check_report.h"
#include "kestrel/support/log_capture.h"
#include "platform/special_folder.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedEnv;
using testing_support::ScopedLogCapture;
using testing_support::TempDir;
using testing_support::WithSystemSeparators;

// The machine's shared folders in a temporary folder; the report loggers
// leave spdlog's registry after each test.
class ReporterTest : public ::testing::Test {
 protected:
  // ProgramData is made under the temporary root that WINHOST_ROOT names, so the shared folder
  // exists before any reporter looks for it.
  void SetUp() override { fs::create_directories(temp_.path() / "ProgramData"); }
  // Both titles are dropped whatever the test made; a title still held makes the next reporter's
  // SetArchiveInfo throw, as WithoutAReportFileNothingHarmfulHappens shows.
  void TearDown() override {
    spdlog::drop("Migration");
    spdlog::drop("Sanity Check");
  }

  // The report's lines without their time stamps: "[INFO ] message". A
  // line ends as the system ends a line of text (CR LF on Windows).
  static std::vector<std::string> Lines(const std::wstring& path) {
    spdlog::drop("Migration");  // closes the file
    spdlog::drop("Sanity Check");
    const std::string text = testing_support::ReadFile(base::WideToUtf8(path));
    const std::string eol = spdlog::details::os::default_eol;
    std::vector<std::string> lines;
    // Each line loses everything up to the first "] ", which closes the stamp: "[stamp] [INFO ]
    // TRQ VERSION: TRQ7." becomes "[INFO ] TRQ VERSION: TRQ7.", and a blank "[INFO ] " line keeps
    // its level. A file ending in an end of line yields no empty last element, because start then
    // equals text.size().
    for (size_t start = 0; start < text.size();) {
      // std::min turns npos into text.size(), so a last line without an end of line is still taken
      // whole.
      const size_t end = std::min(text.find(eol, start), text.size());
      const std::string line = text.substr(start, end - start);
      const size_t stamp_end = line.find("] ");
      lines.push_back(stamp_end == std::string::npos ? line : line.substr(stamp_end + 2));
      start = end + eol.size();
    }
    return lines;
  }

  // Members start in declaration order, so temp_ must come before winhost_, whose value is temp_'s
  // path.
  TempDir temp_;
  ScopedEnv winhost_{"WINHOST_ROOT", temp_.Utf8()};
  ScopedLogCapture log_{spdlog::level::info};
};

// Every banner in these tests is 85 characters wide, with the odd dash on the right: 35 +
// "Migration Start" (15) + 35, 36 + "Migration End" (13) + 36, 32 + "Migration Terminated" (20) +
// 33, 33 + "Sanity Check Start" (18) + 34.
std::string Banner(const std::string& text, int left, int right) {
  return std::string(left, '-') + text + std::string(right, '-');
}

TEST_F(ReporterTest, FileNameAndStartOfTheReport) {
  kes::UpgradeReporter reporter(0);
  // The root ends in a non-ASCII letter so the test shows it written as UTF-8, the bytes C3 A9
  // expected below.
  reporter.SetArchiveInfo(L"/srv/Archive \u00e9", L"TRQ7");
  const std::wstring path = reporter.report_path();
  std::wstring common;  // the machine's shared folder, under WINHOST_ROOT on Linux
  ASSERT_TRUE(platform::GetSpecialFolderPath(platform::kCsidlCommonAppData, &common));
  const std::string folder = WithSystemSeparators(base::WideToUtf8(common) + "/PQ/QoraMigrationTool/");
  const std::string utf8 = base::WideToUtf8(path);
  ASSERT_EQ(utf8.compare(0, folder.size(), folder), 0) << utf8;
  // A number follows when a report of the same second is there already: on
  // Windows the folder is the machine's own, shared by the tests that run
  // at the same time.
  EXPECT_TRUE(std::regex_match(utf8.substr(folder.size()),
                               std::regex("migration_report-[0-9]{8}T[0-9]{6}(_[0-9]+)?\\.txt")))
      << utf8;
  const std::string raw = testing_support::ReadFile(utf8);
  // The raw stamp holds the date, the time to milliseconds and the offset from UTC, followed by
  // the level padded to five characters and the first banner's dashes.
  EXPECT_TRUE(std::regex_search(
      raw, std::regex("^\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
                      "[+-][0-9]{2}:[0-9]{2}\\] \\[INFO \\] -")))
      << raw;
  EXPECT_EQ(Lines(path), (std::vector<std::string>{
                             "[INFO ] " + Banner("Migration Start", 35, 35),
                             "[INFO ] ARCHIVE ROOT: /srv/Archive \xC3\xA9.",
                             "[INFO ] TRQ VERSION: TRQ7.",
                         }));
}

TEST_F(ReporterTest, CountersByStatus) {
  struct Case {
    int status;
    int discovered, identified, quarantined, migrated, ignored;
  };
  // Status 1 and 2 count only as discovered, 10 also as identified and ignored, and 0 as
  // identified and migrated. 3, 9, 11 and the unlisted 42 count as identified and quarantined.
  const Case cases[] = {
      {1, 1, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {10, 1, 1, 0, 0, 1}, {0, 1, 1, 0, 1, 0},
      {3, 1, 1, 1, 0, 0}, {9, 1, 1, 1, 0, 0}, {11, 1, 1, 1, 0, 0}, {42, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    kes::UpgradeReporter reporter(0);
    reporter.SetArchiveInfo(L"/a", L"TRQ7");
    reporter.Report(L"/a/P.KXM/P1", nullptr, c.status);
    EXPECT_EQ(reporter.folders_discovered(), c.discovered) << c.status;
    EXPECT_EQ(reporter.folders_identified(), c.identified) << c.status;
    EXPECT_EQ(reporter.folders_quarantined(), c.quarantined) << c.status;
    EXPECT_EQ(reporter.folders_migrated(), c.migrated) << c.status;
    EXPECT_EQ(reporter.folders_ignored(), c.ignored) << c.status;
    // Each pass makes a new reporter with the same title, so the previous one must leave the
    // registry first.
    spdlog::drop("Migration");
  }
}

TEST_F(ReporterTest, FolderLinesAndSuccessfulEnd) {
  kes::UpgradeReporter reporter(0);
  reporter.SetArchiveInfo(L"/a", L"TRQ8");
  database::Patient patient;
  patient.last_name = L"Doe";
  patient.first_name = L"Jane";
  patient.dicom_patient_id = L"P1";
  reporter.Report(L"/a/P.KXM/P1", &patient, 0);  // below the report's level
  reporter.Report(L"/a/Misc", nullptr, 1);
  reporter.Report(L"/a/Quarantine/P2", &patient, 7);
  reporter.Report(L"/a/P.KXM/P3", nullptr, 10);
  reporter.patients_in_existing_database = 12;
  reporter.SetDbBackupResult(false, "backup tool failed");
  testing::internal::CaptureStdout();
  reporter.Finish(0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find(base::WideToUtf8(reporter.report_path())), std::string::npos);

  const std::vector<std::string> lines = Lines(reporter.report_path());
  // Status 0 at report level 0 writes no line but still counts. The four folders give discovered
  // 4, identified 3 (all but status 1), migrated 1 (0), quarantined 1 (7) and ignored 1 (10). The
  // failed backup is written at ERROR before the end banner.
  const std::vector<std::string> expected = {
      "[INFO ] " + Banner("Migration Start", 35, 35),
      "[INFO ] ARCHIVE ROOT: /a.",
      "[INFO ] TRQ VERSION: TRQ8.",
      "[WARN ] Status: Invalid directory, Path: /a/Misc, Patient: .",
      "[ERROR] Status: Patient in collision, Path: /a/Quarantine/P2, Patient: {LastName: Doe, "
      "FirstName: Jane, BirthDate: , PatientID: P1}.",
      "[WARN ] Status: Patient ignored (Already exist), Path: /a/P.KXM/P3, Patient: .",
      "[INFO ] ",
      "[INFO ] Before Migration:",
      "[INFO ] Total patients in existing database: 12",
      "[INFO ] Total patient folders discovered: 4",
      "[INFO ] ",
      "[INFO ] After Migration:",
      "[INFO ] Total patient folders identified for migration: 3",
      "[INFO ]                          Successfully migrated: 1",
      "[INFO ]                                  In quarantine: 1",
      "[INFO ]                      Ignored (Already existed): 1",
      "[ERROR] QORA DB backup: backup tool failed",
      "[INFO ] " + Banner("Migration End", 36, 36),
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(ReporterTest, ReportLevelOneWritesEveryFolder) {
  // At level 1 a folder with status 0 is written at DEBUG, after the three opening lines.
  kes::UpgradeReporter reporter(1);
  reporter.SetArchiveInfo(L"/a", L"TRQ7");
  reporter.Report(L"/a/P.KXM/P1", nullptr, 0);
  const std::vector<std::string> lines = Lines(reporter.report_path());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "[DEBUG] Status: OK, Path: /a/P.KXM/P1, Patient: .");
}

// A line feed in a folder name must not forge a second record, and the
// control bytes of a patient's values must not reach the file raw.
TEST_F(ReporterTest, ControlCharactersInValuesAreEscaped) {
  // Dropping "Migration" and "Sanity Check" in Lines covers this report's logger too, whichever
  // title it holds.
  kes::CheckReport reporter(1);
  reporter.SetArchiveInfo(L"/a\r\nTRQ VERSION: forged", L"TRQ7");
  database::Patient patient;
  // The length 5 keeps the embedded NUL, which a plain literal would end the string at.
  patient.last_name = std::wstring(L"Doe\0X", 5);
  patient.first_name = L"Ja\x1b[31mne\t\x7f";
  patient.dicom_patient_id = L"P1";
  reporter.Report(L"/a/P.KXM/P1\n[WARN ] Status: OK, Path: /a/forged, Patient: .", &patient, 7);
  const std::string raw = testing_support::ReadFile(base::WideToUtf8(reporter.report_path()));
  const std::vector<std::string> lines = Lines(reporter.report_path());
  // Four lines, the three opening ones and one folder line, show that the line feeds in the root
  // and in the path opened no record of their own.
  ASSERT_EQ(lines.size(), 4u) << raw;
  EXPECT_EQ(lines[1], "[INFO ] ARCHIVE ROOT: /a\\r\\nTRQ VERSION: forged.");
  EXPECT_EQ(lines[3],
            "[ERROR] Status: Patient in collision, Path: /a/P.KXM/P1\\n[WARN ] Status: OK, Path: "
            "/a/forged, Patient: ., Patient: {LastName: Doe\\x00X, FirstName: Ja\\x1b[31mne\\t\\x7f, "
            "BirthDate: , PatientID: P1}.");
  EXPECT_EQ(raw.find('\0'), std::string::npos);
  EXPECT_EQ(raw.find('\x1b'), std::string::npos);
}

TEST_F(ReporterTest, FailedRunEnd) {
  kes::UpgradeReporter reporter(0);
  reporter.SetArchiveInfo(L"/a", L"TRQ7");
  // Status 2 counts only as discovered, so the summary reads 1 discovered and 0 everywhere else.
  reporter.Report(L"/a/Misc", nullptr, 2);
  testing::internal::CaptureStdout();
  // A nonzero code writes "Unknown error!" and the whole summary at ERROR, then the Terminated
  // banner at INFO; the last 12 lines hold exactly these.
  reporter.Finish(8);
  testing::internal::GetCapturedStdout();
  const std::vector<std::string> lines = Lines(reporter.report_path());
  const std::vector<std::string> tail(lines.end() - 12, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "[ERROR] Unknown error!",
                      "[ERROR] ",
                      "[ERROR] Before Migration:",
                      "[ERROR] Total patients in existing database: 0",
                      "[ERROR] Total patient folders discovered: 1",
                      "[ERROR] ",
                      "[ERROR] After Migration:",
                      "[ERROR] Total patient folders identified for migration: 0",
                      "[ERROR]                          Successfully migrated: 0",
                      "[ERROR]                                  In quarantine: 0",
                      "[ERROR]                      Ignored (Already existed): 0",
                      "[INFO ] " + Banner("Migration Terminated", 32, 33),
                  }));
}

TEST_F(ReporterTest, SanityCheckReport) {
  kes::CheckReport reporter(0);
  reporter.SetArchiveInfo(L"/a", L"TRQ7");
  reporter.Report(L"/a/P.KXM/P1", nullptr, 0);
  // In the sanity check's evaluation, status 0 counts as eligible and status 4 as to be
  // quarantined, so 2 folders give 1 and 1.
  reporter.Report(L"/a/P.KXM/P2", nullptr, 4);
  testing::internal::CaptureStdout();
  reporter.Finish(0);
  testing::internal::GetCapturedStdout();
  const std::string name = base::WideToUtf8(reporter.report_path());
  EXPECT_NE(name.find(WithSystemSeparators(std::string("/sanity_check_report-"))), std::string::npos) << name;
  const std::vector<std::string> lines = Lines(reporter.report_path());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[INFO ] " + Banner("Sanity Check Start", 33, 34));
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "[INFO ] Migration Evaluation:",
                      "[INFO ] Total patient folders identified for migration: 2",
                      "[INFO ]                         Eligible for migration: 1",
                      "[INFO ]                              To be quarantined: 1",
                      "[INFO ]                      Ignored (Already existed): 0",
                      "[INFO ] " + Banner("Sanity Check End", 34, 35),
                  }));
}

TEST_F(ReporterTest, WithoutAReportFileNothingHarmfulHappens) {
  // Another logger holds the title, so the report cannot be created.
  auto holder = spdlog::create<spdlog::sinks::null_sink_st>("Migration");
  kes::UpgradeReporter reporter(1);
  // Once the file cannot be made, Report still counts folders, and Finish prints nothing even when
  // called twice with different codes.
  EXPECT_THROW(reporter.SetArchiveInfo(L"/a", L"TRQ7"), std::logic_error);
  reporter.Report(L"/a/P.KXM/P1", nullptr, 0);
  reporter.Report(L"/a/P.KXM/P2", nullptr, 4);
  testing::internal::CaptureStdout();
  reporter.Finish(0);
  reporter.Finish(5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(reporter.folders_discovered(), 2);
}

// The finished report is named and handed to the machine's viewer, which
// takes it: on Windows the program the machine keeps for text files (under
// scripts/wine-tests.sh a command that ends at once).
TEST_F(ReporterTest, TheMachinesViewerIsAskedToOpenTheReport) {
  kes::UpgradeReporter reporter(0);
  reporter.SetArchiveInfo(L"/a", L"TRQ7");
  testing::internal::CaptureStdout();
  // Finish prints "Report file: <path>" both on the console and in the log, and only a failure to
  // hand the file to the viewer would add the warning checked below.
  reporter.Finish(0);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string report = base::WideToUtf8(reporter.report_path());
  EXPECT_NE(out.find("Report file: " + report), std::string::npos) << out;
  EXPECT_TRUE(log_.HasLine("INFO", "Report file: " + report));
  EXPECT_FALSE(log_.HasLine("WARN", "Failed to open report file")) << log_.Text();
}

TEST_F(ReporterTest, ViewerNamedByTheEnvironmentGetsTheReport) {
  const std::string marker = temp_.Utf8("viewer_saw");
  testing_support::WriteFile(temp_.path() / "viewer.sh",
                             "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n");
  // owner_all lets the test's user run the script.
  fs::permissions(temp_.path() / "viewer.sh", fs::owner_all);
  ScopedEnv viewer("WINHOST_SHELL_OPEN", temp_.Utf8("viewer.sh"));
  kes::UpgradeReporter reporter(0);
  reporter.SetArchiveInfo(L"/a", L"TRQ7");
  testing::internal::CaptureStdout();
  reporter.Finish(0);
  testing::internal::GetCapturedStdout();
  // The viewer may still be running when Finish returns, so the marker is polled up to 100 times
  // at 20 ms, about two seconds, before the report path is compared.
  for (int i = 0; i < 100 && testing_support::ReadFile(marker).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(testing_support::ReadFile(marker), base::WideToUtf8(reporter.report_path()));
  EXPECT_TRUE(log_.HasLine("INFO", "Report file: " + base::WideToUtf8(reporter.report_path())));
}

}  // namespace
