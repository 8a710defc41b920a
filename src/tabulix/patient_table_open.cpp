// Opening the patient table: its files, its layout, its tags.

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "base/code_page.h"
#include "base/file_util.h"
#include "platform/file_system.h"
#include "tabulix/conversion_mend.h"
#include "tabulix/layout_conversion.h"
#include "tabulix/patient_layout.h"
#include "tabulix/patient_table.h"
#include "tabulix/table_files.h"
#include "tabulix/table_journal.h"

namespace {

void Report(const std::string& text) { std::cerr << "tabulix: " << text << std::endl; }

// The context's settings before any table is opened.
void SetOpenSettings(CODE4* code, bool read_only) {
  code->autoOpen = 1;
  code->errOpen = 1;
  code->errTagName = 0;
  code->safety = 0;
  code->readOnly = read_only ? 1 : 0;
  code->lockAttempts = 5;
  code->lockDelay = 20;
  code->memSizeMemo = 128;
  // Failures reach the caller through results; the tool says why itself.
  code->errOff = 1;
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

int PatientTable::Open() {
  SetOpenSettings(context_.Code(), read_only_);
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  const size_t separator = LastSeparator(table_path_);
  folder_ = separator == std::string::npos ? table_path_ : table_path_.substr(0, separator + 1);
  const std::string file_name =
      separator == std::string::npos ? std::string() : table_path_.substr(separator + 1);
  base_name_ = file_name.substr(0, file_name.rfind('.'));
  if (folder_.empty() || LastSeparator(folder_) != folder_.size() - 1) folder_ += static_cast<char>(platform::kPathSeparator);

  if (!base::IsDirectory(base::Utf8ToWide(folder_))) {
    Report("the table folder " + folder_ + " does not exist");
    return -1;
  }
  const int opened = OpenCurrentTable();
  if (opened != 0) return opened;

  std::string error;
  if (tabulix::CheckPatientTags(table_.Handle(), &error) != 0) {
    Report(error);
    return -1;
  }
  BindFields();
  if (!CheckFileDataFiles()) return Open();
  tag_nom_.Init(table_.Handle(), tabulix::kTagByName);
  tag_numero_.Init(table_.Handle(), tabulix::kTagByNumber);
  tag_extnum_.Init(table_.Handle(), tabulix::kTagByExternalId);
  // The first row in record order: a tag's order is built only for a
  // command that moves or seeks on it.
  d4tagSelect(table_.Handle(), nullptr);
  d4top(table_.Handle());
  d4tagSelect(table_.Handle(), tag_nom_.Handle());
  relation_.Init(table_.Handle());
  if (relation_.Handle() == nullptr) {
    Report("the table's relation cannot be built");
    return -1;
  }
  record_count_ = d4recCountDo2(table_.Handle());
  return 0;
}

std::string PatientTable::TableFileName() const { return folder_ + base_name_; }

int PatientTable::OpenTable(bool say_why) {
  auto fail = [say_why](int result, const std::string& why) {
    if (say_why) Report(why);
    return result;
  };
  const tabulix::TableFiles files = tabulix::FindTableFiles(TableFileName());
  if (!tabulix::FileExists(files.dbf) || !tabulix::FileExists(files.cdx)) {
    return fail(-1, "the table " + files.dbf + " or its index " + files.cdx + " does not exist");
  }
  table_.Attach(d4open(context_.Code(), files.dbf.c_str()));
  if (table_.Handle() == nullptr) {
    return fail(-1, std::string("the table cannot be opened: ") + error4text(context_.Code()));
  }
  if (d4index(table_.Handle(), nullptr) == nullptr) {
    // The index file is there (checked above): it cannot be read as this
    // table's index.
    return fail(-2, "the table's production index " + files.cdx + " is damaged: " + error4text(context_.Code()));
  }
  return 0;
}

// Each round either opens the table as the command needs it, or changes
// it (a mend, a conversion) under the exclusive lock so that the next round
// finds it whole and of the current layout. Rounds repeat only when other
// runs change the table in between.
int PatientTable::OpenCurrentTable() {
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::string error;
    if (tabulix::HasPendingTableWork(TableFileName()) && MendPendingWork(&error) != 0) {
      Report(error);
      return -1;
    }
    SetOpenSettings(context_.Code(), read_only_);
    const int opened = OpenTable();
    // Under the lock: a run cut short since the look above is mended first.
    if (tabulix::HasPendingTableWork(TableFileName())) {
      table_.Close();
      continue;
    }
    if (opened != 0) return opened;
    const tabulix::Layout layout = tabulix::RecognizeLayout(table_.Handle());
    // A current table is whole: files of a conversion beside it without
    // a record are none of its own (on Windows the old data file of a
    // conversion just done keeps its name while a waiting run holds it).
    if (layout == tabulix::Layout::kCurrent) return 0;
    if (layout == tabulix::Layout::kUnknown) {
      Report("the table's fields are not those of a patient table");
      return -1;
    }
    table_.Close();
    if (tabulix::ConvertToCurrentLayout(context_, TableFileName(), layout, &error) < 0) {
      Report(error);
      return -1;
    }
  }
  Report("the table " + TableFileName() + " kept being changed by other runs while this one opened it");
  return -1;
}

int PatientTable::MendPendingWork(std::string* error) {
  // Read without the lock only to choose the way (the run that wrote it
  // may be removing it): each way reads it again under the lock.
  tabulix::TableJournal journal;
  const std::string folder = tabulix::FindTableFiles(TableFileName()).folder;
  std::string ignored;
  if (tabulix::ReadJournal(folder, &journal, &ignored) == 1 && journal.kind == "write") {
    return MendInterruptedWrite(error);
  }
  return tabulix::MendConversion(TableFileName(), context_.Code()->lockWait, error);
}

int PatientTable::OpenForCommand() {
  const int opened = Open();
  if (opened == 0) return 0;
  const int code = opened == -2 ? 3 : 1;
  PrintLine(std::to_string(code));
  return code;
}
