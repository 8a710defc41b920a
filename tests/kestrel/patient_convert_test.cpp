#include "kestrel/patient_convert.h"

#include <gtest/gtest.h>

#include "base/time_util.h"
#include "kestrel/support/log_capture.h"

namespace {

using testing_support::ScopedLogCapture;

std::string DateText(const boost::optional<std::tm>& date) { return kes::BirthDateToText(date); }

kes::VandlePatient FullRow() {
  kes::VandlePatient row;
  row.pt_key = 3;
  row.ctime = "2015-03-04 05:06:07";
  row.guid = "g-3";
  row.vnum = 2;
  row.patient_id = "P0000003";
  row.rivo_patient_id = "R3";
  row.rivo_id = "rivo";
  row.insurance_number = "1 85 07 75";
  row.last_name = "Dupr\xC3\xA9";
  row.first_name = "Ana";
  row.middle_name = "Maria";
  row.prefix = "Dr";
  row.suffix = "Jr";
  row.birth_date = "1980-02-29";
  row.sex = "female";
  row.pregnancy = "possibly pregnant";
  row.address = "1 rue Haute";
  row.town = "Lyon";
  row.postal_code = "69001";
  row.cellular_phone = "06";
  row.home_phone = "04";
  row.work_phone = "05";
  row.comments = "line1\r\nline2";
  row.email = "ana@example.org";
  row.photo = "/archive/P.KXM/P0000003/PQPAT.JPG";
  row.first_name_ideograms = "\xE5\xAE\x89";
  row.last_name_ideograms = "\xE6\x9D\x9C";
  row.active_path = "/archive/P.KXM/P0000003";
  return row;
}

TEST(ConvertPatientTest, EveryField) {
  database::Patient patient;
  kes::ConvertPatient(FullRow(), patient);
  EXPECT_EQ(patient.dicom_patient_id, L"P0000003");
  EXPECT_EQ(patient.rivo, L"TRQ");
  EXPECT_EQ(patient.ssn, L"1 85 07 75");
  EXPECT_EQ(patient.last_name, L"Dupr\u00e9");
  EXPECT_EQ(patient.first_name, L"Ana");
  EXPECT_EQ(patient.middle_name, L"Maria");
  EXPECT_EQ(patient.prefix_name, L"Dr");
  EXPECT_EQ(patient.suffix_name, L"Jr");
  EXPECT_EQ(DateText(patient.birth_date), "1980-02-29");
  EXPECT_EQ(patient.sex, L"F");
  EXPECT_EQ(patient.pregnancy_status, 2);
  EXPECT_EQ(patient.address, L"1 rue Haute");
  EXPECT_EQ(patient.town, L"Lyon");
  EXPECT_EQ(patient.postal_code, L"69001");
  EXPECT_EQ(patient.cell_phone, L"06");
  EXPECT_EQ(patient.home_phone, L"04");
  EXPECT_EQ(patient.work_phone, L"05");
  EXPECT_EQ(patient.comments, L"line1\r\nline2");
  EXPECT_EQ(patient.email, L"ana@example.org");
  EXPECT_EQ(patient.photo, L"/archive/P.KXM/P0000003/PQPAT.JPG");
  EXPECT_EQ(patient.first_name_ideogram, L"\u5b89");
  EXPECT_EQ(patient.last_name_ideogram, L"\u675c");
  EXPECT_EQ(patient.deleted, 0);
  EXPECT_EQ(patient.id, 0);
  EXPECT_FALSE(patient.image_repo_id);
  EXPECT_FALSE(patient.delete_time);
  std::string created;
  ASSERT_TRUE(base::TmToString(patient.create_time, created, nullptr));
  EXPECT_EQ(created, "2015-03-04 05:06:07");
  std::string updated;
  ASSERT_TRUE(base::TmToString(patient.update_time, updated, nullptr));
  EXPECT_EQ(updated, created);
}

TEST(ConvertPatientTest, PatientIdFallsBackToRivoIdThenGuid) {
  kes::VandlePatient row = FullRow();
  database::Patient a;
  row.patient_id.clear();
  kes::ConvertPatient(row, a);
  EXPECT_EQ(a.dicom_patient_id, L"R3");
  database::Patient b;
  row.rivo_patient_id.clear();
  kes::ConvertPatient(row, b);
  EXPECT_EQ(b.dicom_patient_id, L"g-3");
  database::Patient c;
  row.guid.clear();
  kes::ConvertPatient(row, c);
  EXPECT_EQ(c.dicom_patient_id, L"");
}

TEST(ConvertPatientTest, UnreadableCreationTimeIsNow) {
  for (const char* ctime : {"", "yesterday"}) {
    kes::VandlePatient row = FullRow();
    row.ctime = ctime;
    database::Patient patient;
    const std::tm before = base::NowLocalTm();
    kes::ConvertPatient(row, patient);
    std::tm created = patient.create_time;
    std::tm start = before;
    EXPECT_LE(std::difftime(std::mktime(&start), std::mktime(&created)), 0.0) << ctime;
    EXPECT_EQ(patient.create_time.tm_year, patient.update_time.tm_year);
  }
}

struct BirthDateCase {
  const char* text;
  const char* full;       // ConvertPatient
  const char* reduced;    // ConvertPatientForReport
  bool logs;
};

TEST(ConvertPatientTest, BirthDateInBothFormsForBothConversions) {
  const BirthDateCase cases[] = {
      {"1980-02-29", "1980-02-29", "1980-02-29", false},
      {"19800229", "1980-02-29", "1980-02-29", false},
      {"", "", "", false},
      {"29.02.80", "", "", true},
  };
  for (const BirthDateCase& c : cases) {
    kes::VandlePatient row = FullRow();
    row.birth_date = c.text;
    ScopedLogCapture log;
    database::Patient full;
    kes::ConvertPatient(row, full);
    database::Patient reduced;
    kes::ConvertPatientForReport(row, reduced);
    EXPECT_EQ(DateText(full.birth_date), c.full) << c.text;
    EXPECT_EQ(DateText(reduced.birth_date), c.reduced) << c.text;
    EXPECT_EQ(log.HasLine("ERROR", std::string("Failed to convert birth date string to std::tm. "
                                               "String: ") + c.text + "."),
              c.logs)
        << c.text;
  }
}

TEST(ConvertPatientForReportTest, OnlyIdNamesAndBirthDate) {
  database::Patient patient;
  kes::ConvertPatientForReport(FullRow(), patient);
  EXPECT_EQ(patient.dicom_patient_id, L"P0000003");
  EXPECT_EQ(patient.last_name, L"Dupr\u00e9");
  EXPECT_EQ(patient.first_name, L"Ana");
  EXPECT_EQ(DateText(patient.birth_date), "1980-02-29");
  EXPECT_EQ(patient.rivo, L"");
  EXPECT_EQ(patient.town, L"");
  EXPECT_EQ(patient.photo, L"");
  EXPECT_EQ(patient.sex, L"");
  EXPECT_EQ(patient.pregnancy_status, 4);
}

TEST(MappingsTest, SexAndPregnancyExactTexts) {
  const std::pair<const char*, const wchar_t*> sexes[] = {
      {"male", L"M"}, {"M", L"M"},     {"female", L"F"}, {"F", L"F"},
      {"Male", L"O"}, {"m", L"O"},     {"", L"O"},       {"other", L"O"},
  };
  for (const auto& sex : sexes) EXPECT_EQ(kes::ConvertSex(sex.first), sex.second) << sex.first;
  const std::pair<const char*, int> pregnancies[] = {
      {"not pregnant", 1}, {"possibly pregnant", 2}, {"definitely pregnant", 3},
      {"Not pregnant", 4}, {"", 4},                  {"pregnant", 4},
  };
  for (const auto& p : pregnancies) EXPECT_EQ(kes::ConvertPregnancy(p.first), p.second) << p.first;
}

TEST(BirthDateToTextTest, EmptyOrIsoDate) {
  EXPECT_EQ(kes::BirthDateToText(boost::optional<std::tm>()), "");
  std::tm date{};
  date.tm_year = 2001 - 1900;
  date.tm_mon = 0;
  date.tm_mday = 9;
  EXPECT_EQ(kes::BirthDateToText(boost::optional<std::tm>(date)), "2001-01-09");
  EXPECT_EQ(kes::BirthDateToText(date), "2001-01-09");
}

}  // namespace
