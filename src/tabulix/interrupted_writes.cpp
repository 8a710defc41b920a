// The writes of the commands and what a run cut short in one of them
// leaves: each notes itself in the table's progress record before its
// first change and removes the note once whole; the next run that finds
// the note makes the change whole (the index and the patient file follow
// the rows) or, when the rows never took it, leaves no trace of it.

#include <iostream>

#include "base/string_util.h"
#include "platform/c4/kill_point.h"
#include "platform/file_name_case.h"
#include "tabulix/ansi_text.h"
#include "tabulix/conversion_mend.h"
#include "tabulix/file_data.h"
#include "tabulix/patient_layout.h"
#include "tabulix/patient_table.h"
#include "tabulix/table_files.h"
#include "tabulix/table_journal.h"

namespace {

constexpr const char* kPatientFileName = "FILEDATA.TXT";

std::string TableFolder(const std::string& table_path) { return tabulix::FindTableFiles(table_path).folder; }

}  // namespace

bool PatientTable::NoteWrite(const char* what, const std::string& number) {
  tabulix::TableJournal journal{"write", what, number, 0, {}};
  if (journal.stage == "add") journal.rows = d4recCountDo2(table_.Handle());
  std::string error;
  write_noted_ = tabulix::WriteJournal(TableFolder(TableFileName()), journal, &error);
  if (!write_noted_) std::cerr << "tabulix: the change cannot be begun: " << error << std::endl;
  return write_noted_;
}

void PatientTable::EndWrite() {
  if (!write_noted_) return;
  std::string error;
  if (!tabulix::RemoveJournal(TableFolder(TableFileName()), &error)) {
    std::cerr << "tabulix: " << error << std::endl;
  }
  write_noted_ = false;
}

int PatientTable::MendInterruptedWrite(std::string* error) {
  CODE4* code = context_.Code();
  code->readOnly = 0;
  const int opened = OpenTable();
  code->readOnly = read_only_ ? 1 : 0;
  if (opened != 0) {
    *error = "the table cannot be opened to finish a change that a run did not finish";
    return -1;
  }
  // Read again under the lock: another run may have mended it meanwhile.
  tabulix::TableJournal journal;
  int result = tabulix::ReadJournal(TableFolder(TableFileName()), &journal, error);
  if (result == 1 && journal.kind == "write") {
    if (tabulix::RecognizeLayout(table_.Handle()) == tabulix::Layout::kCurrent) {
      BindFields();
      result = FinishRecordedWrite(journal, error);
    } else {
      *error = tabulix::JournalPath(TableFolder(TableFileName())) +
               " tells of a change of a table of another layout: move it away";
      result = -1;
    }
  }
  table_.Close();
  return result < 0 ? -1 : 0;
}

namespace {

// An add's record holds the row count before it. The add appended at most
// one row, under the exclusive lock, and no run of this tool packs the
// table: fewer rows never follow from it. More than one row more means
// that another program appended since; a record of today's format still
// names the add's own row, the one right after the count, while the
// earlier format's mend removes files by the pattern of their names alone,
// which only the add's own count vouches for.
bool RowCountAgrees(const tabulix::TableJournal& journal, long count, const std::string& folder,
                    std::string* error) {
  if (journal.stage != "add") return true;
  const char* disagreeing = nullptr;
  if (count < journal.rows) {
    disagreeing = " tells of more rows than the table holds";
  } else if (journal.version == 1 && count - journal.rows > 1) {
    disagreeing = " tells of fewer rows than the table holds";
  }
  if (disagreeing == nullptr) return true;
  *error = tabulix::JournalPath(folder) + disagreeing + ": move it away";
  return false;
}

}  // namespace

int PatientTable::FinishRecordedWrite(const tabulix::TableJournal& journal, std::string* error) {
  DATA4* data = table_.Handle();
  const tabulix::TableFiles files = tabulix::FindTableFiles(TableFileName());
  tabulix::FileOps ops;
  const bool earlier = journal.version == 1;
  // Before anything is removed: a record the table disagrees with is left
  // as it is, with everything it names.
  const long count = d4recCountDo2(data);
  if (!RowCountAgrees(journal, count, files.folder, error)) return -1;
  if (!tabulix::RemoveStagedFiles(files.folder, files.cdx.substr(files.folder.size() + 1), ops, error, earlier)) {
    return -1;
  }
  // The rows are the truth: the index file may lag behind them.
  if (d4reindex(data) != r4success) {
    *error = error4text(context_.Code());
    return -1;
  }
  if (journal.stage == "add") {
    if (journal.rows < count && LoadUsableRow(journal.rows + 1) && !MendPatientFile(earlier, error)) return -1;
  } else {
    long match = 0;
    if (CountExactMatches(journal.number, &match) > 0) {
      d4goLow2(data, match, 1, 0);
      LoadRecord();
      if (!MendPatientFile(earlier, error)) return -1;
    } else if (journal.stage == "delete" && HasDeletedRowOnly(journal.number)) {
      // The row is deleted: its patient folder goes, as the delete would.
      patient_.numero = journal.number;
      if (!MovePatientFolderToTrash(error)) return -1;
    }
  }
  return tabulix::RemoveJournal(files.folder, error) ? 0 : -1;
}

// Whether a row of exactly `number` is deleted and no live patient's
// number names the same folder: the folder's name ignores letter case.
bool PatientTable::HasDeletedRowOnly(const std::string& number) {
  DATA4* data = table_.Handle();
  d4tagSelect(data, nullptr);
  bool deleted = false;
  for (int moved = d4top(data); moved == r4success && !d4eof(data); moved = d4skip(data, 1)) {
    const std::string row = tabulix::TrimRight(numero_.Text());
    if (!d4deleted(data) && base::AsciiIEquals(row, number)) return false;
    deleted = deleted || (d4deleted(data) && row == number);
  }
  return deleted;
}

// The current record's patient file, written whole, with nothing that a
// cut write of it left beside it.
bool PatientTable::MendPatientFile(bool earlier_too, std::string* error) {
  const std::string folder = tabulix::PatientFolderPath(GetPatientFolderRoot(), patient_.numero);
  // A folder that leads outside is left to the write below to refuse.
  if (!folder.empty() && tabulix::FolderExists(folder) &&
      tabulix::CheckFolderInside(PatientTree(), folder, nullptr)) {
    tabulix::FileOps ops;
    const std::string name = platform::FindEntryIgnoringCase(folder, kPatientFileName);
    if (!tabulix::RemoveStagedFiles(folder, name, ops, error, earlier_too)) return false;
  }
  if (WriteFileData()) return true;
  *error = "the patient file of " + patient_.numero + " cannot be written";
  return false;
}
