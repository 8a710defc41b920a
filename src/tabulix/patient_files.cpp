// The patient files of the open table: where they lie, writing one, and
// the check at open that writes them all when the first one is missing.

#include <iostream>

#include "platform/file_name_case.h"
#include "platform/recycle_bin.h"
#include "tabulix/ansi_text.h"
#include "tabulix/argument_checks.h"
#include "tabulix/patient_layout.h"
#include "tabulix/table_journal.h"
#include "tabulix/file_data.h"
#include "tabulix/patient_file_batch.h"
#include "tabulix/patient_table.h"
#include "tabulix/registry_values.h"

bool PatientTable::HasRegistryRoot() const {
  if (!root_read_) {
    has_root_ = tabulix::ReadPatientFolderRoot(&root_);
    root_read_ = true;
  }
  return has_root_;
}

std::string PatientTable::GetPatientFolderRoot() const {
  if (HasRegistryRoot()) return root_;
  if (!tabulix::IsUsablePatientNumber(patient_.numero)) return std::string();
  const std::string bucket = std::string(1, patient_.numero[0]) + ".KXM";
  return folder_ + platform::FindEntryIgnoringCase(folder_, bucket);
}

std::string PatientTable::PatientTree() const { return HasRegistryRoot() ? root_ : folder_; }

// The folder goes whole, as an entry of its root: one that is a link goes
// as the link, but nothing is moved out of a root that leads elsewhere.
bool PatientTable::MovePatientFolderToTrash(std::string* error) {
  const std::string root = GetPatientFolderRoot();
  const std::string folder = tabulix::PatientFolderPath(root, patient_.numero);
  if (folder.empty() || !tabulix::FolderExists(folder)) return true;
  return tabulix::CheckFolderInside(PatientTree(), root, error) && platform::MoveToRecycleBin(folder, error);
}

namespace {

bool NotWritten(const std::string& number, const std::string& error) {
  std::cerr << "tabulix: the patient file of " << number << " was not written: " << error << std::endl;
  return false;
}

}  // namespace

bool PatientTable::WriteFileData() {
  const std::string root = GetPatientFolderRoot();
  if (root.empty()) return false;
  std::string error;
  if (tabulix::WritePatientFile(PatientTree(), root, patient_.numero, tabulix::FileDataText(patient_), &error)) {
    return true;
  }
  return NotWritten(patient_.numero, error);
}

// Whether the row `record` is live, has a number that can name a folder and
// a comment that can be read; it is then loaded.
bool PatientTable::LoadUsableRow(long record) {
  DATA4* data = table_.Handle();
  if (d4goLow2(data, record, 1, 0) != r4success || d4deleted(data)) return false;
  if (!tabulix::IsUsablePatientNumber(numero_.Text())) return false;
  return LoadRecord();
}

bool PatientTable::FirstPatientFileMissing(long* first) {
  DATA4* data = table_.Handle();
  d4tagSelect(data, nullptr);
  const long count = d4recCountDo2(data);
  *first = 1;
  while (*first <= count && !LoadUsableRow(*first)) ++*first;
  if (*first > count) return false;
  if (tabulix::PatientFileExists(GetPatientFolderRoot(), patient_.numero)) return false;
  long kelvase = 0;
  tabulix::ReadRegistryDword("PELLAM\\PQ\\Version", "Kelvase", &kelvase, 0, -100000, -100000);
  return kelvase != 1;
}

bool PatientTable::CheckFileDataFiles() {
  long first = 0;
  if (patient_files_checked_ || !FirstPatientFileMissing(&first)) return true;
  patient_files_checked_ = true;
  if (!read_only_) {
    WriteEveryPatientFile(first);
    return true;
  }
  // The files are staged under one fixed name per folder, which only a run
  // that holds the table alone may use: a reader writes them as a writer
  // would, and then opens the table again as a reader. A reader that may
  // not write the table leaves them to one that may, saying nothing: its
  // own command needs no write.
  table_.Close();
  CODE4* code = context_.Code();
  code->readOnly = 0;
  const int opened = OpenTable(false);
  code->readOnly = 1;
  // Looked at again under the lock: another run may have written them, or
  // been cut short in a change that the next open mends first.
  if (opened == 0 && !tabulix::HasPendingTableWork(TableFileName()) &&
      tabulix::RecognizeLayout(table_.Handle()) == tabulix::Layout::kCurrent) {
    BindFields();
    if (FirstPatientFileMissing(&first)) WriteEveryPatientFile(first);
  }
  table_.Close();
  return false;
}

void PatientTable::WriteEveryPatientFile(long first) {
  DATA4* data = table_.Handle();
  const long count = d4recCountDo2(data);
  // The others are written without a flush each and reach the disk in one
  // flush; the first patient's file is written only after it: until then
  // a cut or a power cut leaves it missing, and the next open writes them
  // all again, taking over what the cut left staged.
  tabulix::PatientFileBatch batch(PatientTree());
  std::string error;
  for (long record = first + 1; record <= count; ++record) {
    if (!LoadUsableRow(record)) continue;
    const std::string root = GetPatientFolderRoot();
    if (root.empty()) return;
    if (!batch.Write(root, patient_.numero, tabulix::FileDataText(patient_), &error)) {
      NotWritten(patient_.numero, error);
      return;
    }
  }
  if (!batch.Finish(&error)) {
    std::cerr << "tabulix: the patient files were not written to disk: " << error << std::endl;
    return;
  }
  if (!LoadUsableRow(first)) return;
  tabulix::PatientFileBatch last(PatientTree());
  const std::string root = GetPatientFolderRoot();
  if (root.empty()) return;
  if (!last.Write(root, patient_.numero, tabulix::FileDataText(patient_), &error) || !last.Finish(&error)) {
    NotWritten(patient_.numero, error);
  }
}
