// tabulix_ingest_tool: turns the legacy dBASE patient table into a journal
// file. Called as
//   tabulix_ingest_tool.exe -p <table folder> -o <output folder>
// It reads "PATIENTS.DBF" (with "PATIENTS.cdx" and "PATIENTS.fpt") of the
// table folder and writes <output folder>/patients.jrn, creating the output
// folder when missing. Field mapping: patient_records.h. A run that fails
// leaves no output: the caller reads what the tool leaves, not its exit
// code, and must not mistake part of a table for the whole.

#include <iostream>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/path.h"
#include "ingest_args/ingest_args.h"
#include "journal/journal_writer.h"
#include "tabulix_ingest_tool/patient_records.h"
#include "tabulix_ingest_tool/patient_table_reader.h"

namespace {

const char kTool[] = "tabulix_ingest_tool";
const char kJournalName[] = "patients.jrn";

// `made` tells whether this run created the folder.
bool EnsureFolder(const std::string& folder, bool& made, std::string& error) {
  std::string create_error;
  if (base::EnsureDirectories(folder, &create_error, &made)) return true;
  error = "cannot create the output folder " + folder + ": " + create_error;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ingest::IngestArgs args;
  std::string error;
  if (!ingest::ParseIngestArgs(argc, argv, args, error)) return ingest::ReportBadArgs(kTool, error);

  std::vector<ingest::TableRow> rows;
  if (!ingest::ReadPatientTable(args.input, rows, error)) {
    return ingest::ReportFailure(kTool, error);
  }
  std::vector<journal::Record> records;
  for (const ingest::TableRow& row : rows) ingest::AppendPatientRecords(row, records);

  const std::string journal_path = base::JoinPath(args.output, kJournalName);
  bool made_folder = false;
  if (!EnsureFolder(args.output, made_folder, error)) return ingest::ReportFailure(kTool, error);
  if (!journal::WriteJournalFile(journal_path, records, &error)) {
    // The staged file is gone already; a folder made for it goes too.
    if (made_folder) base::RemovePath(args.output);
    return ingest::ReportFailure(kTool, error);
  }
  std::cout << kTool << ": wrote " << rows.size() << " patient(s) to " << journal_path << "\n";
  return 0;
}
