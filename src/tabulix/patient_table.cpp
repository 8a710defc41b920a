#include "tabulix/patient_table.h"

#include <iostream>

#include "base/code_page.h"
#include "platform/c4/raw_file.h"
#include "platform/message_box.h"
#include "tabulix/ansi_text.h"
#include "tabulix/patient_layout.h"

PatientTable::PatientTable(const std::string& table_path, bool verbose, bool read_only)
    : verbose_(verbose), read_only_(read_only), table_path_(c4::NormalizeSeparators(table_path)) {
  context_.Init();
  ResetRecord();
}

PatientTable::~PatientTable() {
  // The note of a write goes while the lock is held, once all is written.
  if (write_noted_ && (table_.Handle() == nullptr || d4flush(table_.Handle()) == r4success)) EndWrite();
  relation_.Free();
  table_.Close();
  if (context_.initialized()) context_.InitUndo();
}

void PatientTable::BindFields() {
  DATA4* data = table_.Handle();
  Field4* fields[] = {&numero_, &nom_,  &prenom_, &nomkj_, &prenomkj_, &date_,
                      &secu_,   &rue_,  &code_,   &ville_, &tel1_,     &tel2_};
  for (int i = 0; i < 12; ++i) fields[i]->Init(data, i + 1);
  info_.Init(data, 13);
  photo_.Init(data, 14);
  extnum_.Init(data, 15);
}

bool PatientTable::SelectTag(const char* tag_name) {
  TAG4* tag = d4tag(table_.Handle(), tag_name);
  d4tagSelect(table_.Handle(), tag);
  return tag != nullptr;
}

bool PatientTable::LoadRecord() {
  patient_.numero = tabulix::TrimRight(numero_.Text());
  patient_.nom = tabulix::TrimRight(nom_.Text());
  patient_.prenom = tabulix::TrimRight(prenom_.Text());
  patient_.nomkanji = tabulix::TrimRight(nomkj_.Text());
  patient_.prenomkanji = tabulix::TrimRight(prenomkj_.Text());
  patient_.date = date_.Text();
  patient_.secu = tabulix::TrimRight(secu_.Text());
  patient_.rue = tabulix::TrimRight(rue_.Text());
  patient_.cp = tabulix::TrimRight(code_.Text());
  patient_.ville = tabulix::TrimRight(ville_.Text());
  patient_.tel1 = tabulix::TrimRight(tel1_.Text());
  patient_.tel2 = tabulix::TrimRight(tel2_.Text());
  patient_.photo = tabulix::TrimRight(photo_.Text());
  patient_.extNum = tabulix::TrimRight(extnum_.Text());
  // A memo that cannot be read comes back empty; only the error code tells
  // it from an empty comment.
  context_.Code()->errorCode = 0;
  const char* info = info_.Text();
  patient_.infos = tabulix::TrimRight(std::string(info, info_.Length()));
  return !MemoReadFailed();
}

bool PatientTable::MemoReadFailed() { return context_.Code()->errorCode < 0; }

void PatientTable::StoreRecord() {
  patient_.numero = tabulix::TrimRight(patient_.numero);
  numero_.Assign(patient_.numero.c_str());
  nom_.Assign(patient_.nom.c_str());
  prenom_.Assign(patient_.prenom.c_str());
  nomkj_.Assign(patient_.nomkanji.c_str());
  prenomkj_.Assign(patient_.prenomkanji.c_str());
  date_.Assign(patient_.date.c_str());
  secu_.Assign(patient_.secu.c_str());
  rue_.Assign(patient_.rue.c_str());
  code_.Assign(patient_.cp.c_str());
  ville_.Assign(patient_.ville.c_str());
  tel1_.Assign(patient_.tel1.c_str());
  tel2_.Assign(patient_.tel2.c_str());
  f4memoAssignN(info_.Handle(), patient_.infos.data(), static_cast<unsigned>(patient_.infos.size()));
  photo_.Assign(patient_.photo.c_str());
  if (patient_.extNum.empty()) patient_.extNum = patient_.numero;
  extnum_.Assign(patient_.extNum.c_str());
}

int PatientTable::FindByNumber(const std::string& number, const char* tag_name) {
  DATA4* data = table_.Handle();
  // The move commits what is pending on the sought tag's order, so that
  // no other tag's order is built for it.
  SelectTag(tag_name);
  d4top(data);
  if (d4seek(data, number.c_str()) != r4success) return 1;
  LoadRecord();
  return 0;
}

void PatientTable::Print(const std::string& text) {
  std::cout << base::AnsiToUtf8(text) << std::flush;
}

void PatientTable::PrintLine(const std::string& text) { Print(text + "\n"); }

// The message box of a write that failed, and below it the library's
// reason, which names the system's error.
void PatientTable::ShowWriteError(const char* message) {
  platform::ShowErrorMessage(message, "ERROR");
  std::cerr << "tabulix: " << error4text(context_.Code()) << std::endl;
}

void PatientTable::FlushLog() {
  if (verbose_) Print(log_.str());
  log_.str(std::string());
}
