/*
 * Tests of the shared kes helpers: PatientToText, VandlePatientToJson, the default handlers and
 * their log lines, and the name patterns matched through MatchesName. Log output is caught with
 * ScopedLogCapture, and the JSON text is parsed back with jsoncpp.
 */
#include "kestrel/common.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "base/code_page.h"
#include "kestrel/support/log_capture.h"

namespace {

using testing_support::ScopedLogCapture;

// A null pointer prints as NULL. A default patient prints id 0 with empty fields.
TEST(PatientToTextTest, NullAndEmptyPatient) {
  EXPECT_EQ(kes::PatientToText(nullptr), "NULL");
  database::Patient patient;
  EXPECT_EQ(kes::PatientToText(&patient),
            "{ id=0, dicom_patient_id=, ssn=, last_name=, first_name=}");
}

// Wide fields come out as UTF-8, and braces inside a name are printed without escaping.
TEST(PatientToTextTest, WideFieldsAsUtf8) {
  database::Patient patient;
  patient.id = 42;
  patient.dicom_patient_id = L"P0000001";
  patient.ssn = L"1 85 07";
  patient.last_name = L"M\u00fcller";
  patient.first_name = L"J{}";
  EXPECT_EQ(kes::PatientToText(&patient),
            "{ id=42, dicom_patient_id=P0000001, ssn=1 85 07, last_name=M\xC3\xBCller, "
            "first_name=J{}}");
}

// The text is parsed back rather than compared, so member order and spacing do not matter. 28
// members means one per field, and guid appears as a string even though it is never set here.
TEST(VandlePatientToJsonTest, OneMemberPerField) {
  kes::VandlePatient patient;
  patient.pt_key = 7;
  patient.vnum = -1;
  patient.last_name = "Dupr\xC3\xA9";
  patient.active_path = "/a/b";
  Json::Value root;
  std::string errors;
  Json::CharReaderBuilder builder;
  const std::string text = kes::VandlePatientToJson(patient);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
  EXPECT_EQ(root.size(), 28u);
  EXPECT_TRUE(root["pt_key"].isInt());
  EXPECT_EQ(root["pt_key"].asInt(), 7);
  EXPECT_EQ(root["vnum"].asInt(), -1);
  EXPECT_TRUE(root["guid"].isString());
  EXPECT_EQ(root["last_name"].asString(), "Dupr\xC3\xA9");
  EXPECT_EQ(root["active_path"].asString(), "/a/b");
}

// The default handlers find no patient folder, return 0 and only write DEBUG lines. Handle and
// Report take a null patient.
TEST(DefaultHandlersTest, RegisterNothingAndAcceptNullPatients) {
  ScopedLogCapture log;
  kes::PatientCreator creator;
  kes::QuarantineHandler quarantine;
  kes::Reporter reporter;
  kes::PatientValidator validator;
  database::Patient patient;
  patient.dicom_patient_id = L"P1";

  EXPECT_FALSE(creator.IsPatientDirExisted(L"/archive/A.KXM/P1"));
  EXPECT_EQ(creator.LookUpPatientDir(L"/archive/A.KXM/P1"), kes::PatientDirLookup::kNotRegistered);
  EXPECT_EQ(creator.Create(patient, L"/archive/A.KXM/P1"), 0);
  EXPECT_EQ(validator.Validate(L"/archive/A.KXM/P1"), 0);
  quarantine.Handle(L"/archive/A.KXM/P1", nullptr, 4);
  reporter.Report(L"/archive/A.KXM/P1", nullptr, 3);

  // The expected line is given in two pieces, so the rest of the patient text between them is not
  // fixed.
  EXPECT_TRUE(log.HasLine("DEBUG", "PatientCreator::Create() patient:{ id=0, dicom_patient_id=P1",
                          "patient_dir:/archive/A.KXM/P1."));
  EXPECT_TRUE(log.HasLine("DEBUG", "PatientValidator::Validate() patient_dir:/archive/A.KXM/P1."));
  EXPECT_TRUE(
      log.HasLine("DEBUG", "QuarantineHandler::Handle() patient_dir:/archive/A.KXM/P1, code:4."));
  EXPECT_TRUE(log.HasLine("DEBUG", "Reporter::Report() patient_dir:/archive/A.KXM/P1, code:3."));
}

// GetPatient fills patient_id with a 36-character value and test names. It leaves fields it does
// not set, such as town, as they were.
TEST(DefaultHandlersTest, GetPatientFillsATestRecord) {
  kes::PatientValidator validator;
  kes::VandlePatient patient;
  patient.town = "Lyon";
  EXPECT_EQ(validator.GetPatient(L"/archive/A.KXM/P1", patient), 0);
  EXPECT_EQ(patient.patient_id.size(), 36u);
  EXPECT_EQ(patient.first_name, "first_name_test");
  EXPECT_EQ(patient.last_name, "last_name_test");
  EXPECT_EQ(patient.town, "Lyon");
}

// pattern points to one of the kes patterns, and matches is the result expected from MatchesName.
struct NameCase {
  const std::wregex* pattern;
  const wchar_t* name;
  bool matches;
};

// Only a whole name matches. A.KXM.bak fails even though it starts with a match. A bucket name is
// one ASCII letter or digit with the extension in any case. A Qora folder name is 20 to 32 letters
// or digits: the 19- and 33-character names fail, as do names with - or _.
TEST(NamePatternsTest, WholeNameMatches) {
  const NameCase cases[] = {
      {&kes::kBucketFolderPattern, L"A.KXM", true},
      {&kes::kBucketFolderPattern, L"7.kxm", true},
      {&kes::kBucketFolderPattern, L"b.KxM", true},
      {&kes::kBucketFolderPattern, L"AB.KXM", false},
      {&kes::kBucketFolderPattern, L".KXM", false},
      {&kes::kBucketFolderPattern, L"A.KXM.bak", false},
      {&kes::kBucketFolderPattern, L"\u00c9.KXM", false},
      {&kes::kHiddenNamePattern, L".trq_data", true},
      {&kes::kHiddenNamePattern, L".data", true},
      {&kes::kHiddenNamePattern, L"a.b", false},
      {&kes::kQoraFolderNamePattern, L"abcdefghij0123456789", true},
      {&kes::kQoraFolderNamePattern, L"ABCDEFGHIJ0123456789abcdefghij01", true},
      {&kes::kQoraFolderNamePattern, L"abcdefghij012345678", false},
      {&kes::kQoraFolderNamePattern, L"ABCDEFGHIJ0123456789abcdefghij012", false},
      {&kes::kQoraFolderNamePattern, L"abcdefghij-123456789", false},
      {&kes::kQoraFolderNamePattern, L"abcdefghij_123456789", false},
  };
  for (const NameCase& c : cases) {
    // The UTF-8 form of the name labels any failing case.
    EXPECT_EQ(kes::MatchesName(*c.pattern, c.name), c.matches) << base::WideToUtf8(c.name);
  }
}

}  // namespace
