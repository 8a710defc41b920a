#include "kestrel/support/recording_handlers.h"

#include <algorithm>

#include "base/file_util.h"
#include "kestrel/dir_entries.h"

namespace testing_support {

namespace {

HandlerCall MakeCall(const std::wstring& path, const database::Patient* patient, int code) {
  HandlerCall call;
  call.path = path;
  if (patient != nullptr) call.patient = *patient;
  call.code = code;
  return call;
}

template <typename Map>
int Lookup(const Map& codes, const std::wstring& dir, int fallback) {
  const auto it = codes.find(kes::LastPathElement(dir));
  return it == codes.end() ? fallback : it->second;
}

}  // namespace

int RecordingValidator::Validate(const std::wstring& patient_dir) {
  validated.push_back(patient_dir);
  return Lookup(validate_codes, patient_dir, 0);
}

int RecordingValidator::GetPatient(const std::wstring& patient_dir,
                                   kes::VandlePatient& patient) {
  asked.push_back(patient_dir);
  if (on_get_patient) on_get_patient(patient_dir);
  const auto row = rows.find(kes::LastPathElement(patient_dir));
  if (row != rows.end()) patient = row->second;
  return Lookup(get_patient_codes, patient_dir, row != rows.end() ? 0 : 5);
}

int RecordingCreator::Create(database::Patient& patient, const std::wstring& patient_dir) {
  created.push_back(MakeCall(patient_dir, &patient, 0));
  photo_existed.push_back(!patient.photo.empty() && base::PathExists(patient.photo));
  return Lookup(create_codes, patient_dir, 0);
}

bool RecordingCreator::IsPatientDirExisted(const std::wstring& patient_dir) {
  if (on_existence_test) on_existence_test(patient_dir);
  const std::wstring name = kes::LastPathElement(patient_dir);
  return std::find(registered.begin(), registered.end(), name) != registered.end();
}

kes::PatientDirLookup RecordingCreator::LookUpPatientDir(const std::wstring& patient_dir) {
  const std::wstring name = kes::LastPathElement(patient_dir);
  if (std::find(lookup_failures.begin(), lookup_failures.end(), name) == lookup_failures.end()) {
    return kes::PatientCreator::LookUpPatientDir(patient_dir);
  }
  if (on_existence_test) on_existence_test(patient_dir);
  return kes::PatientDirLookup::kFailed;
}

kes::PatientDirLookup RecordingCreator::GetRegisteredPatient(const std::wstring& patient_dir,
                                                             database::Patient& patient) {
  const std::wstring name = kes::LastPathElement(patient_dir);
  if (std::find(patient_read_failures.begin(), patient_read_failures.end(), name) !=
      patient_read_failures.end()) {
    return kes::PatientDirLookup::kFailed;
  }
  const auto found = registered_patients.find(name);
  if (found == registered_patients.end()) return kes::PatientDirLookup::kNotRegistered;
  patient = found->second;
  return kes::PatientDirLookup::kRegistered;
}

bool RecordingQuarantineHandler::HandleUnlessRecorded(const std::wstring& patient_dir,
                                                      const database::Patient* patient, int code) {
  unless_recorded.push_back(MakeCall(patient_dir, patient, code));
  return true;
}

bool RecordingQuarantineHandler::HandleMoving(const std::wstring& /*patient_dir*/,
                                              const std::wstring& target,
                                              const database::Patient* patient, int code) {
  moving.push_back(MakeCall(target, patient, code));
  target_existed.push_back(base::PathExists(target));
  return IsWritable(target);
}

bool RecordingQuarantineHandler::Handle(const std::wstring& patient_dir,
                                        const database::Patient* patient, int code) {
  calls.push_back(MakeCall(patient_dir, patient, code));
  return IsWritable(patient_dir);
}

bool RecordingQuarantineHandler::IsWritable(const std::wstring& path) const {
  const std::wstring name = kes::LastPathElement(path);
  return std::find(failing.begin(), failing.end(), name) == failing.end();
}

void RecordingReporter::Report(const std::wstring& patient_dir,
                               const database::Patient* patient, int code) {
  calls.push_back(MakeCall(patient_dir, patient, code));
}

}  // namespace testing_support
