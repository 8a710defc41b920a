#pragma once

// The patient table of the legacy archive, opened for one command of the
// tool: its fields, tags and the current patient record, the commands that
// read and change patients, the numbering of new patients and the patient
// files "FILEDATA.TXT".
//
// Texts are bytes of the ANSI code page. Everything the commands print goes
// to standard output (as UTF-8) with a flush after each line; reasons for
// a refusal or a failure go to standard error.

#include <sstream>
#include <string>

#include "tabulix/context4.h"
#include "tabulix/field4.h"
#include "tabulix/index_tag4.h"
#include "tabulix/patient_args.h"
#include "tabulix/patient_record.h"
#include "tabulix/relation4.h"
#include "tabulix/table4.h"

namespace tabulix {
struct TableJournal;
}

class PatientTable {
 public:
  // `table_path` is the data file's path as "HV_TABULIX" gives it. A run
  // that only reads opens the table under a lock shared with other readers;
  // one that writes holds it alone from open to close.
  PatientTable(const std::string& table_path, bool verbose, bool read_only = false);
  ~PatientTable();
  PatientTable(const PatientTable&) = delete;
  PatientTable& operator=(const PatientTable&) = delete;

  // Opens the table, converting an older layout and writing missing
  // patient files. 0; -1 failure; -2 no production index.
  int Open();
  // Open for a command: on failure prints 3 (no production index) or 1 and
  // a line end, and returns that code; else 0.
  int OpenForCommand();

  // The commands; each prints its result and returns the exit code.
  int AddPatient(const PatientArgs& args);
  int AddPatientWithNumber(const PatientArgs& args, const std::string& number);
  int UpdateByNumber(const std::string& number, const PatientArgs& args);
  int DeleteByNumber(const std::string& number);
  int GetByNumber(const std::string& number);
  int SelectByName(const std::string& name);
  int PrintInfo();

  // Seeks the text on the named tag: 0 when a key begins with it (the row
  // is then loaded), 1 when none does.
  int FindByNumber(const std::string& number, const char* tag_name);
  // The current row into the record, trailing blanks removed (DATE keeps
  // its eight characters). False when the row's memo cannot be read.
  bool LoadRecord();
  // The record into the current row's fields; EXTNUM follows NUMERO when
  // the record has no external id.
  void StoreRecord();

  // The patient file of the current record; false when it was not written.
  bool WriteFileData();
  // Where the current record's patient folder lies: the "Brackwell" folder
  // when the registry names one, else the per-letter folder beside the
  // table. Empty when the record's number cannot name a folder.
  std::string GetPatientFolderRoot() const;

  // Numbering and the checks that refuse an add.
  bool MakeNumero();
  // False, leaving the number as it is, once its digits are all 9.
  bool IncrementNumero();
  bool IsDuplicate(bool restore_position);
  int IsExtNumUsed(bool restore_position);
  int AddWithNumber();
  int AddNew();
  int AddNewKeepId();

  CPatient& record() { return patient_; }

 private:
  // `say_why`: a failure is reported on standard error.
  int OpenTable(bool say_why = true);
  int OpenCurrentTable();
  // Finishes or undoes the change of the table that a run cut short left
  // recorded beside it. 0, or -1 with the reason when it cannot.
  int MendPendingWork(std::string* error);
  int MendInterruptedWrite(std::string* error);
  int FinishRecordedWrite(const tabulix::TableJournal& journal, std::string* error);
  bool HasDeletedRowOnly(const std::string& number);
  // `earlier_too`: the record is of the earlier format (RemoveStagedFiles).
  bool MendPatientFile(bool earlier_too, std::string* error);
  // Notes the write about to be made in the table's progress record; false
  // with the reason (printed) when it cannot be noted.
  bool NoteWrite(const char* what, const std::string& number);
  void EndWrite();
  void BindFields();
  // Writes every patient's file when the first live patient's is missing.
  // False when it closed the table to do so (a reader): it is to be opened
  // again.
  bool CheckFileDataFiles();
  bool FirstPatientFileMissing(long* first);
  void WriteEveryPatientFile(long first);
  bool LoadUsableRow(long record);
  int AppendWithRetries(bool keep_external_id, long retries);
  int FinishAppend(int result);
  bool FindExactNumber(const std::string& number);
  long CountExactMatches(const std::string& number, long* last_match);
  bool FindNumberAnyCase(const std::string& number);
  int AnswerNotFound(const std::string& number);
  int AnswerByNumber(bool done, const char* done_text, const char* failed_text);
  int RefuseUsedExternalId(const std::string& external_id);
  int AnswerAdd(int result, const std::string& reason);
  int UpdatePatient();
  int DeletePatient();
  bool SelectTag(const char* tag_name);
  void PrintRecord();
  void FlushLog();
  void ShowWriteError(const char* message);
  void Print(const std::string& text);
  void PrintLine(const std::string& text);
  void PrintStored(const std::string& text);
  bool MemoReadFailed();
  void ResetRecord() { patient_ = CPatient(); }
  std::string TableFileName() const;
  bool HasRegistryRoot() const;
  // The folder every patient folder must lie in, links resolved: the
  // "Brackwell" folder when the registry names one, else the table's.
  std::string PatientTree() const;
  // Moves the current record's patient folder to the trash; true when it
  // is gone or was never there.
  bool MovePatientFolderToTrash(std::string* error);

  long record_count_ = -1;
  Context4 context_;
  Table4 table_;
  Relation4 relation_;
  Field4 numero_, nom_, prenom_, nomkj_, prenomkj_, date_, secu_, rue_, code_, ville_, tel1_,
      tel2_, photo_, extnum_;
  MemoField4 info_;
  IndexTag4 tag_nom_, tag_numero_, tag_extnum_;
  std::string folder_;     // the table's folder, with a trailing separator
  std::string base_name_;  // the data file's name without its extension
  CPatient patient_;
  bool verbose_;
  bool read_only_;
  bool write_noted_ = false;
  bool patient_files_checked_ = false;
  std::string table_path_;
  std::ostringstream log_;
  // The "Brackwell" folder, read from the registry once per run (the check
  // at open may write a file for every patient).
  mutable bool root_read_ = false;
  mutable bool has_root_ = false;
  mutable std::string root_;
};
