// The commands that change the table: add, update, delete.

#include <iostream>

#include "platform/c4/kill_point.h"
#include "tabulix/ansi_text.h"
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
    return RefuseUsedExternalId(args.rivo_patient_id());
  } else {
    result = AddNewKeepId();
  }
  return AnswerAdd(result, result == 2 ? "a patient of the same name and birth date exists" : "");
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
    return RefuseUsedExternalId(patient_.extNum);
  } else {
    result = AddWithNumber();
    if (result == 2) reason = "a patient of the same name and birth date, or the number, exists";
  }
  return AnswerAdd(result, reason);
}

int PatientTable::RefuseUsedExternalId(const std::string& external_id) {
  log_ << "Patient with rivo_patient_id " << external_id << " already exists";
  FlushLog();
  Refuse("the external id " + patient_.extNum + " is already used");
  PrintLine("2");
  return 2;
}

// The answer of both adds: the new number, or the failure and its reason.
int PatientTable::AnswerAdd(int result, const std::string& reason) {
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

// The answer of -u and -d once the patient was found.
int PatientTable::AnswerByNumber(bool done, const char* done_text, const char* failed_text) {
  log_ << (done ? done_text : failed_text) << "\n";
  FlushLog();
  Print(done ? "0" : "1");
  return done ? 0 : 1;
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
  return AnswerByNumber(UpdatePatient() == 0, "record updated", "failed to update record");
}

int PatientTable::UpdatePatient() {
  DATA4* data = table_.Handle();
  if (IsDuplicate(true)) {
    Refuse("another patient of the same name and birth date exists");
    return 1;
  }
  if (!NoteWrite("update", patient_.numero)) return 1;
  StoreRecord();
  const int flushed = d4flush(data);
  d4unlock(data);
  if (flushed != r4success) {
    ShowWriteError("ERROR : File not modified");
    return 1;
  }
  WriteFileData();
  return 0;
}

int PatientTable::DeleteByNumber(const std::string& number) {
  if (!FindExactNumber(number)) return AnswerNotFound(number);
  log_ << "delete_patient # " << d4recNoLow(table_.Handle()) << " with number = " << number << "\n";
  return AnswerByNumber(DeletePatient() == 0, "record deleted", "failed to delete record");
}

int PatientTable::DeletePatient() {
  DATA4* data = table_.Handle();
  if (!NoteWrite("delete", patient_.numero)) return 1;
  d4delete(data);
  int flushed = d4flush(data);
  d4unlock(data);
  if (flushed != r4success) {
    d4recall(data);
    d4flush(data);
    d4unlock(data);
    ShowWriteError("ERROR : File not deleted");
    return 1;
  }
  std::string error;
  C4_KILL_POINT("patient-folder-remove");
  if (!MovePatientFolderToTrash(&error)) {
    Refuse("the patient folder stays: " + error);
    d4recall(data);
    d4flush(data);
    d4unlock(data);
    return 1;
  }
  return 0;
}
