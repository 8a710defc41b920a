#include "kestrel/common.h"

#include <json/value.h>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "base/json_util.h"
#include "base/log.h"
#include "base/uuid.h"

namespace kes {

const std::wstring kPatientsCdx = L"PATIENTS.cdx";
const std::wstring kPatientsDbf = L"PATIENTS.DBF";
const std::wstring kPatientsFpt = L"PATIENTS.fpt";
const std::wstring kTrqDataFolder = L".trq_data";
const std::wstring kFileDataName = L"FILEDATA.TXT";
const std::wstring kPhotoStem = L"PQPAT";
const std::wstring kPatientDataFolder = L".data";
const std::wstring kJournalOutputFolder = L"JrnFromTabulix";
const std::wstring kDbOutputFolder = L"DBFromJournal";

const std::wregex kQoraFolderNamePattern(L"^[A-Za-z0-9]{20,32}$", std::regex::ECMAScript);
const std::wregex kBucketFolderPattern(L"^[A-Za-z0-9](\\.)(K|k)(X|x)(M|m)$",
                                       std::regex::ECMAScript);
const std::wregex kHiddenNamePattern(L"^\\..*", std::regex::ECMAScript);

bool MatchesName(const std::wregex& pattern, const std::wstring& name) {
  return std::regex_match(name, pattern);
}

namespace {

// The default bodies build no texts when their lines would be dropped.
bool DebugEnabled() {
  return spdlog::default_logger_raw()->should_log(spdlog::level::debug);
}

}  // namespace

int PatientValidator::Validate(const std::wstring& patient_dir) {
  if (DebugEnabled()) {
    LOG_DEBUG("PatientValidator::Validate() patient_dir:{}.", base::WideToUtf8(patient_dir));
  }
  return 0;
}

int PatientValidator::GetPatient(const std::wstring& /*patient_dir*/, VandlePatient& patient) {
  patient.patient_id = base::GenerateUuid();
  patient.first_name = "first_name_test";
  patient.last_name = "last_name_test";
  return 0;
}

bool PatientValidator::ReadFailedOnMachine() { return false; }

int PatientCreator::Create(database::Patient& patient, const std::wstring& patient_dir) {
  if (DebugEnabled()) {
    LOG_DEBUG("PatientCreator::Create() patient:{}, patient_dir:{}.", PatientToText(&patient),
              base::WideToUtf8(patient_dir));
  }
  return 0;
}

bool PatientCreator::IsPatientDirExisted(const std::wstring& /*patient_dir*/) { return false; }

PatientDirLookup PatientCreator::LookUpPatientDir(const std::wstring& patient_dir) {
  return IsPatientDirExisted(patient_dir) ? PatientDirLookup::kRegistered
                                          : PatientDirLookup::kNotRegistered;
}

bool PatientCreator::CreateFailedOnServer() { return false; }

PatientDirLookup PatientCreator::GetRegisteredPatient(const std::wstring& /*patient_dir*/,
                                                      database::Patient& /*patient*/) {
  return PatientDirLookup::kNotRegistered;
}

bool QuarantineHandler::HandleUnlessRecorded(const std::wstring& /*patient_dir*/,
                                             const database::Patient* /*patient*/,
                                             int /*code*/) {
  return true;
}

bool QuarantineHandler::RecordFailedOnServer() { return false; }

bool QuarantineHandler::HandleMoving(const std::wstring& /*patient_dir*/,
                                     const std::wstring& /*target*/,
                                     const database::Patient* /*patient*/, int /*code*/) {
  return true;
}

bool QuarantineHandler::Handle(const std::wstring& patient_dir,
                               const database::Patient* /*patient*/, int code) {
  if (DebugEnabled()) {
    LOG_DEBUG("QuarantineHandler::Handle() patient_dir:{}, code:{}.",
              base::WideToUtf8(patient_dir), code);
  }
  return true;
}

void Reporter::Report(const std::wstring& patient_dir, const database::Patient* /*patient*/,
                      int code) {
  if (DebugEnabled()) {
    LOG_DEBUG("Reporter::Report() patient_dir:{}, code:{}.", base::WideToUtf8(patient_dir),
              code);
  }
}

std::string PatientToText(const database::Patient* patient) {
  if (patient == nullptr) return "NULL";
  std::string text = "{ id=";
  text += std::to_string(patient->id);
  text += ", dicom_patient_id=" + base::WideToUtf8(patient->dicom_patient_id);
  text += ", ssn=" + base::WideToUtf8(patient->ssn);
  text += ", last_name=" + base::WideToUtf8(patient->last_name);
  text += ", first_name=" + base::WideToUtf8(patient->first_name);
  text += "}";
  return text;
}

std::string VandlePatientToJson(const VandlePatient& patient) {
  Json::Value root(Json::objectValue);
  root["pt_key"] = patient.pt_key;
  root["ctime"] = patient.ctime;
  root["guid"] = patient.guid;
  root["vnum"] = patient.vnum;
  root["patient_id"] = patient.patient_id;
  root["rivo_patient_id"] = patient.rivo_patient_id;
  root["rivo_id"] = patient.rivo_id;
  root["insurance_number"] = patient.insurance_number;
  root["last_name"] = patient.last_name;
  root["first_name"] = patient.first_name;
  root["middle_name"] = patient.middle_name;
  root["prefix"] = patient.prefix;
  root["suffix"] = patient.suffix;
  root["birth_date"] = patient.birth_date;
  root["sex"] = patient.sex;
  root["pregnancy"] = patient.pregnancy;
  root["address"] = patient.address;
  root["town"] = patient.town;
  root["postal_code"] = patient.postal_code;
  root["cellular_phone"] = patient.cellular_phone;
  root["home_phone"] = patient.home_phone;
  root["work_phone"] = patient.work_phone;
  root["comments"] = patient.comments;
  root["email"] = patient.email;
  root["photo"] = patient.photo;
  root["first_name_ideograms"] = patient.first_name_ideograms;
  root["last_name_ideograms"] = patient.last_name_ideograms;
  root["active_path"] = patient.active_path;
  std::string text;
  base::JsonToString(root, text);
  return text;
}

}  // namespace kes
