#include "kestrel/patient_convert.h"

#include "base/code_page.h"
#include "base/log.h"
#include "base/time_util.h"

namespace kes {

namespace {

const wchar_t kRivoTrq[] = L"TRQ";

std::wstring DicomPatientId(const VandlePatient& source) {
  if (!source.patient_id.empty()) return base::Utf8ToWide(source.patient_id);
  if (!source.rivo_patient_id.empty()) return base::Utf8ToWide(source.rivo_patient_id);
  return base::Utf8ToWide(source.guid);
}

// A legacy birth date in its year-month-day form or, when
// `allow_undelimited`, as YYYYMMDD. An empty text is no date and no error.
void SetBirthDate(const std::string& text, bool allow_undelimited, database::Patient& target) {
  if (text.empty()) return;
  std::tm date{};
  if (base::ParseDate(text, date, nullptr) ||
      (allow_undelimited && base::ParseUndelimitedDate(text, date))) {
    target.birth_date = date;
    return;
  }
  LOG_ERROR("Failed to convert birth date string to std::tm. String: {}.", text);
}

}  // namespace

void ConvertPatient(const VandlePatient& source, database::Patient& target) {
  target.dicom_patient_id = DicomPatientId(source);

  std::tm created{};
  if (source.ctime.empty() || !base::ParseDateTime(source.ctime, created, nullptr)) {
    created = base::NowLocalTm();
  }
  target.create_time = created;
  target.update_time = created;
  target.deleted = 0;
  target.rivo = kRivoTrq;

  target.ssn = base::Utf8ToWide(source.insurance_number);
  target.last_name = base::Utf8ToWide(source.last_name);
  target.first_name = base::Utf8ToWide(source.first_name);
  target.middle_name = base::Utf8ToWide(source.middle_name);
  target.prefix_name = base::Utf8ToWide(source.prefix);
  target.suffix_name = base::Utf8ToWide(source.suffix);

  SetBirthDate(source.birth_date, true, target);

  target.sex = ConvertSex(source.sex);
  target.pregnancy_status = ConvertPregnancy(source.pregnancy);

  target.address = base::Utf8ToWide(source.address);
  target.town = base::Utf8ToWide(source.town);
  target.postal_code = base::Utf8ToWide(source.postal_code);
  target.cell_phone = base::Utf8ToWide(source.cellular_phone);
  target.home_phone = base::Utf8ToWide(source.home_phone);
  target.work_phone = base::Utf8ToWide(source.work_phone);
  target.comments = base::Utf8ToWide(source.comments);
  target.email = base::Utf8ToWide(source.email);
  target.photo = base::Utf8ToWide(source.photo);

  target.first_name_ideogram = base::Utf8ToWide(source.first_name_ideograms);
  target.last_name_ideogram = base::Utf8ToWide(source.last_name_ideograms);
}

void ConvertPatientForReport(const VandlePatient& source, database::Patient& target) {
  target.dicom_patient_id = DicomPatientId(source);
  target.last_name = base::Utf8ToWide(source.last_name);
  target.first_name = base::Utf8ToWide(source.first_name);
  // Both date forms, as for a patient that is registered: the history and
  // the report name a quarantined patient by the same birth date.
  SetBirthDate(source.birth_date, true, target);
}

std::wstring ConvertSex(const std::string& sex) {
  if (sex == "male" || sex == "M") return L"M";
  if (sex == "female" || sex == "F") return L"F";
  return L"O";
}

int ConvertPregnancy(const std::string& pregnancy) {
  if (pregnancy == "not pregnant") return 1;
  if (pregnancy == "possibly pregnant") return 2;
  if (pregnancy == "definitely pregnant") return 3;
  return 4;
}

std::string BirthDateToText(const boost::optional<std::tm>& birth_date) {
  if (!birth_date) return "";
  return BirthDateToText(*birth_date);
}

std::string BirthDateToText(const std::tm& birth_date) {
  std::string text;
  if (!base::DateToString(birth_date, text, nullptr)) return "";
  return text;
}

}  // namespace kes
