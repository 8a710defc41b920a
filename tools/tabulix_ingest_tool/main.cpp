// tabulix_ingest_tool: turns the legacy dBASE patient table into a journal
// file. Called as
//   tabulix_ingest_tool.exe -p <table folder> -o <output folder>
// It reads "PATIENTS.DBF" (with "PATIENTS.cdx" and "PATIENTS.fpt") of the
// table folder and writes <output folder>/patients.jrn, creating the output
// folder when missing. Field mapping: patient_records.h.

#include <iostream>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/path.h"
#include "ingest_args/ingest_args.h"
#include "journal/journal_writer.h"
#include "tabulix_ingest_tool/patient_records.h"
#include "tabulix_ingest_tool/patient_table_reader.h"

namespace {

const char kTool[] = "tabulix_ingest_tool";
const char kJournalName[] = "patients.jrn";

bool EnsureFolder(const std::string& folder, std::string& error) {
  std::string create_error;
  if (base::PathExists(folder) || base::CreateDirectories(folder, &create_error)) return true;
  error = "cannot create the output folder " + folder + ": " + create_error;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ingest::IngestArgs args;
  std::string error;
  if (!ingest::ParseIngestArgs(argc, argv, args, error)) return ingest::ReportBadArgs(kTool, error);

  std::vector<ingest::TableRow> rows;
  if (!ingest::ReadPatientTable(args.input, rows, error)) return ingest::ReportFailure(kTool, error);
  std::vector<journal::Record> records;
  for (const ingest::TableRow& row : rows) ingest::AppendPatientRecords(row, records);

  const std::string journal_path = base::JoinPath(args.output, kJournalName);
  if (!EnsureFolder(args.output, error) ||
      !journal::WriteJournalFile(journal_path, records, &error)) {
    return ingest::ReportFailure(kTool, error);
  }
  std::cout << kTool << ": wrote " << rows.size() << " patient(s) to " << journal_path << "\n";
  return 0;
}
