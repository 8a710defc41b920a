// The commands that change the table: add, update, delete.

#include <iostream>

#include "platform/message_box.h"
#include "platform/recycle_bin.h"
#include "tabulix/ansi_text.h"
#include "tabulix/file_data.h"
#include "tabulix/patient_table.h"

namespace {

void Refuse(const std::string& reason) { std::cerr << "tabulix: " << reason << std::endl; }

}  // namespace

int PatientTable::AddPatient(const PatientArgs& args) {
  log_ << "add_patient\n" << args.Describe();
  args.CopyTo(&patient_);
  int result = 0;
  if (args.rivo_patient_id().empty()) {
    result = AddNew();
  } else if (IsExtNumUsed(true)) {
    log_ << "Patient with rivo_patient_id " << args.rivo_patient_id() << " already exists";
    FlushLog();
    Refuse("the external id " + patient_.extNum + " is already used");
    PrintLine("2");
    return 2;
  } else {
    result = AddNewKeepId();
  }
  if (result != 0) {
    log_ << "Failed to create Patient";
    FlushLog();
    if (result == 2) Refuse("a patient of the same name and birth date exists");
    PrintLine(std::to_string(result));
    return result;
  }
  log_ << "Record Number : " << patient_.numero;
  FlushLog();
  PrintLine(patient_.numero);
  return 0;
}

int PatientTable::AddPatientWithNumber(const PatientArgs& args, const std::string& number) {
  log_ << "add_patient\n" << args.Describe();
  args.CopyTo(&patient_);
  patient_.numero = tabulix::TrimRight(number);
  if (args.rivo_patient_id().empty()) patient_.extNum = patient_.numero;
  std::string reason;
  int result = 0;
  if (FindNumberAnyCase(patient_.numero)) {
    reason = "the patient number " + patient_.numero + " is already used";
    result = 2;
  } else if (IsExtNumUsed(true)) {
    log_ << "Patient with rivo_patient_id " << patient_.extNum << " already exists";
    FlushLog();
    Refuse("the external id " + patient_.extNum + " is already used");
    PrintLine("2");
    return 2;
  } else {
    result = AddWithNumber();
    if (result == 2) reason = "a patient of the same name and birth date, or the number, exists";
  }
  if (result != 0) {
    log_ << "Failed to create Patient";
    FlushLog();
    if (!reason.empty()) Refuse(reason);
    PrintLine(std::to_string(result));
    return result;
  }
  log_ << "Record Number : " << patient_.numero;
  FlushLog();
  PrintLine(patient_.numero);
  return 0;
}

// The answer of -u and -d when no single live patient has the number.
int PatientTable::AnswerNotFound(const std::string& number) {
  log_ << "No record with number = " << number << "\n";
  FlushLog();
  Refuse("no single patient has the number \"" + number + "\"");
  Print("1");
  return 1;
}

int PatientTable::UpdateByNumber(const std::string& number, const PatientArgs& args) {
  if (!FindExactNumber(number)) return AnswerNotFound(number);
  log_ << "update_patient # " << d4recNoLow(table_.Handle()) << " with number = " << number << "\n";
  const std::string stored_number = patient_.numero;
  args.CopyTo(&patient_);
  patient_.numero = stored_number;
  const int result = UpdatePatient();
  log_ << (result == 0 ? "record updated\n" : "failed to update record\n");
  FlushLog();
  Print(result == 0 ? "0" : "1");
  return result == 0 ? 0 : 1;
}

int PatientTable::UpdatePatient() {
  DATA4* data = table_.Handle();
  if (IsDuplicate(true)) {
    Refuse("another patient of the same name and birth date exists");
    return 1;
  }
  StoreRecord();
  const int flushed = d4flush(data);
  d4unlock(data);
  if (flushed != r4success) {
    platform::ShowErrorMessage("ERROR : File not modified", "ERROR");
    return 1;
  }
  WriteFileData();
  return 0;
}

int PatientTable::DeleteByNumber(const std::string& number) {
  if (!FindExactNumber(number)) return AnswerNotFound(number);
  log_ << "delete_patient # " << d4recNoLow(table_.Handle()) << " with number = " << number << "\n";
  const int result = DeletePatient();
  log_ << (result == 0 ? "record deleted\n" : "failed to delete record\n");
  FlushLog();
  Print(result == 0 ? "0" : "1");
  return result == 0 ? 0 : 1;
}

int PatientTable::DeletePatient() {
  DATA4* data = table_.Handle();
  d4delete(data);
  int flushed = d4flush(data);
  d4unlock(data);
  if (flushed != r4success) {
    d4recall(data);
    d4flush(data);
    d4unlock(data);
    platform::ShowErrorMessage("ERROR : File not deleted", "ERROR");
    return 1;
  }
  const std::string folder =
      tabulix::PatientFolderPath(GetPatientFolderRoot(), patient_.numero);
  std::string error;
  if (!folder.empty() && tabulix::FolderExists(folder) &&
      !platform::MoveToRecycleBin(folder, &error)) {
    Refuse("the patient folder stays: " + error);
    d4recall(data);
    d4flush(data);
    d4unlock(data);
    return 1;
  }
  return 0;
}
