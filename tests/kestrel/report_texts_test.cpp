/*
 * Checks the fixed texts the report uses: upgrade error messages by code, the log level for a
 * repair status, repair status names, and a patient written as one line.
 */
#include "kestrel/report_texts.h"

#include <gtest/gtest.h>

#include "database/repair_status.h"

namespace {

// Code 0 yields an empty text; codes with no message of their own, such as 8, 10, 12, 16 and
// negatives, fall back to "Unknown error!".
TEST(ReportTextsTest, UpgradeErrorTexts) {
  EXPECT_EQ(kes::GetUpgradeErrorText(0), "");
  EXPECT_EQ(kes::GetUpgradeErrorText(1), "Invalid image repository!");
  EXPECT_EQ(kes::GetUpgradeErrorText(3),
            "Failed to connect Lumaro database! Please verify SQL Server is installed!");
  EXPECT_EQ(kes::GetUpgradeErrorText(7), "Failed to open ZadeziDuru database!");
  EXPECT_EQ(kes::GetUpgradeErrorText(9), "Failed to create quarantine folder!");
  EXPECT_EQ(kes::GetUpgradeErrorText(11),
            "A migration of this archive was interrupted; run the migration again to complete it.");
  EXPECT_EQ(kes::GetUpgradeErrorText(13),
            "Another run of kestrel is working on this archive; try again when it has finished.");
  EXPECT_EQ(kes::GetUpgradeErrorText(14),
            "The migration could not record every patient folder; run the migration again to "
            "complete it.");
  // Code 15 puts its detail string after the fixed prefix and ends the text with a period.
  EXPECT_EQ(kes::GetUpgradeErrorText(15, "/r/.kestrel.lock: Permission denied"),
            "Cannot lock the archive: /r/.kestrel.lock: Permission denied.");
  for (int code : {8, 10, 12, 16, -1}) EXPECT_EQ(kes::GetUpgradeErrorText(code), "Unknown error!");
}

// Status 0 logs at debug, 1, 2 and 10 at warn, and every other value tested here, negatives
// included, at error.
TEST(ReportTextsTest, LevelOfAStatus) {
  EXPECT_EQ(kes::GetReportLogLevel(0), spdlog::level::debug);
  for (int status : {1, 2, 10}) EXPECT_EQ(kes::GetReportLogLevel(status), spdlog::level::warn);
  for (int status : {3, 4, 5, 6, 7, 8, 9, 11, 12, -1}) {
    EXPECT_EQ(kes::GetReportLogLevel(status), spdlog::level::err) << status;
  }
}

TEST(ReportTextsTest, RepairStatusTexts) {
  EXPECT_EQ(database::GetRepairStatusText(0), "OK");
  EXPECT_EQ(database::GetRepairStatusText(3), "Missing FILEDATA.TXT");
  EXPECT_EQ(database::GetRepairStatusText(10), "Patient ignored (Already exist)");
  EXPECT_EQ(database::GetRepairStatusText(11), "Patient Not Exist In DB");
  EXPECT_EQ(database::GetRepairStatusText(12), "Unknown");
  EXPECT_EQ(database::GetRepairStatusText(-1), "Unknown");
}

TEST(ReportTextsTest, PatientText) {
  // A null patient gives an empty text, not an empty pair of braces.
  EXPECT_EQ(kes::PatientToReportText(nullptr), "");
  database::Patient patient;
  patient.last_name = L"Dupr\u00e9";
  // A first name of %s must come out verbatim, so the name is not read as a format string.
  patient.first_name = L"%s";
  patient.dicom_patient_id = L"P1";
  // The wide last name comes out encoded in UTF-8, and an unset birth date leaves its field empty.
  EXPECT_EQ(kes::PatientToReportText(&patient),
            "{LastName: Dupr\xC3\xA9, FirstName: %s, BirthDate: , PatientID: P1}");
  std::tm date{};
  // std::tm counts years from 1900 and months from zero, so year 80, month 1 and day 3 print as
  // 1980-02-03.
  date.tm_year = 80;
  date.tm_mon = 1;
  date.tm_mday = 3;
  patient.birth_date = date;
  EXPECT_EQ(kes::PatientToReportText(&patient),
            "{LastName: Dupr\xC3\xA9, FirstName: %s, BirthDate: 1980-02-03, PatientID: P1}");
}

}  // namespace
