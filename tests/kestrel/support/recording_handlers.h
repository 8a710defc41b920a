#pragma once

// Handlers that remember every call the migrator makes, with answers the
// test sets beforehand.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "database/patient.h"
#include "kestrel/common.h"

namespace testing_support {

// One Handle or Report call: the path, a copy of the patient (if any) and
// the code.
struct HandlerCall {
  std::wstring path;
  boost::optional<database::Patient> patient;
  int code = 0;
};

class RecordingValidator : public kes::PatientValidator {
 public:
  int Validate(const std::wstring& patient_dir) override;
  int GetPatient(const std::wstring& patient_dir, kes::VandlePatient& patient) override;
  bool ReadFailedOnMachine() override { return machine_failed; }

  // Answers by the folder's last path element; 5 (no row) / 0 otherwise.
  std::map<std::wstring, int> get_patient_codes;
  std::map<std::wstring, kes::VandlePatient> rows;
  std::map<std::wstring, int> validate_codes;
  std::vector<std::wstring> validated;
  std::vector<std::wstring> asked;
  bool machine_failed = false;  // the answer of ReadFailedOnMachine
  // Runs inside GetPatient, after the migrator listed the folder: lets a
  // test change the folder before its "FILEDATA.TXT" is read.
  std::function<void(const std::wstring&)> on_get_patient;
};

class RecordingCreator : public kes::PatientCreator {
 public:
  int Create(database::Patient& patient, const std::wstring& patient_dir) override;
  bool IsPatientDirExisted(const std::wstring& patient_dir) override;
  kes::PatientDirLookup LookUpPatientDir(const std::wstring& patient_dir) override;
  bool CreateFailedOnServer() override { return server_failed; }
  kes::PatientDirLookup GetRegisteredPatient(const std::wstring& patient_dir,
                                             database::Patient& patient) override;

  std::map<std::wstring, int> create_codes;  // by last path element; 0 otherwise
  bool server_failed = false;                // the answer of CreateFailedOnServer
  std::vector<std::wstring> registered;      // last path elements already known
  // Their patients, by last path element; none for the others.
  std::map<std::wstring, database::Patient> registered_patients;
  // Last path elements whose registered patient cannot be read.
  std::vector<std::wstring> patient_read_failures;
  std::vector<std::wstring> lookup_failures; // last path elements that cannot be looked up
  std::vector<HandlerCall> created;
  // Runs inside IsPatientDirExisted, before the answer: lets a test change
  // the disk between the walk and the folder's handling.
  std::function<void(const std::wstring&)> on_existence_test;
  // The photo file's presence when Create ran.
  std::vector<bool> photo_existed;
};

class RecordingQuarantineHandler : public kes::QuarantineHandler {
 public:
  bool HandleMoving(const std::wstring& patient_dir, const std::wstring& target,
                    const database::Patient* patient, int code) override;
  bool Handle(const std::wstring& patient_dir, const database::Patient* patient,
              int code) override;
  // Last path elements whose records cannot be written.
  std::vector<std::wstring> failing;
  // Whether those fail for the server's sake (else the server refuses them).
  bool failing_on_server = true;
  bool RecordFailedOnServer() override { return failing_on_server; }
  bool HandleUnlessRecorded(const std::wstring& patient_dir, const database::Patient* patient,
                            int code) override;
  std::vector<HandlerCall> moving;  // HandleMoving calls, by target
  std::vector<HandlerCall> unless_recorded;
  std::vector<HandlerCall> calls;
  // Whether the target was taken when HandleMoving was called.
  std::vector<bool> target_existed;

 private:
  bool IsWritable(const std::wstring& path) const;
};

class RecordingReporter : public kes::Reporter {
 public:
  void Report(const std::wstring& patient_dir, const database::Patient* patient,
              int code) override;
  std::vector<HandlerCall> calls;
};

}  // namespace testing_support
