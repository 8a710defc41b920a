// jrn_ingest_tool: makes the legacy patient database "patient.db" from the
// journal files of a folder. Called as
//   jrn_ingest_tool.exe -p <journal folder> -o <output folder>
// It replays every ".jrn" file of the journal folder (any letter case of
// the extension, in byte order of their names) into <output
// folder>/patient.db, creating the output folder when missing. A journal
// that cannot be read, or a folder without any, fails the run and no
// database is written: the caller reads what the tool leaves, and an empty
// database would read as a store without patients.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/file_util.h"
#include "ingest_args/ingest_args.h"
#include "jrn_ingest_tool/patient_db_builder.h"
#include "journal/journal_reader.h"

namespace {

const char kTool[] = "jrn_ingest_tool";

struct Journal {
  std::string path;
  std::vector<journal::Record> records;
};

bool ListJournals(const std::string& folder, std::vector<std::string>& paths, std::string& error) {
  std::vector<std::wstring> files;
  if (!base::ListFiles(base::Utf8ToWide(folder), L".jrn", false, files)) {
    error = "the journal folder " + folder + " does not exist or cannot be read";
    return false;
  }
  for (const std::wstring& file : files) paths.push_back(base::WideToUtf8(file));
  std::sort(paths.begin(), paths.end());
  return true;
}

bool ReadJournals(const std::vector<std::string>& paths, std::vector<Journal>& journals,
                  std::string& error) {
  for (const std::string& path : paths) {
    Journal journal{path, {}};
    if (!journal::ReadJournalFile(path, journal.records, &error)) return false;
    journals.push_back(std::move(journal));
  }
  return true;
}

bool BuildDb(const std::vector<Journal>& journals, ingest::PatientDbBuilder& builder,
             std::string& error) {
  if (!builder.Begin(error)) return false;
  for (const Journal& journal : journals) {
    for (size_t i = 0; i < journal.records.size(); ++i) {
      if (!builder.Apply(journal.records[i], error)) {
        // Line 1 is the version line, so record i is on line i + 2.
        error = journal.path + ": line " + std::to_string(i + 2) + ": " + error;
        return false;
      }
    }
  }
  return builder.Finish(error);
}

}  // namespace

int main(int argc, char** argv) {
  ingest::IngestArgs args;
  std::string error;
  if (!ingest::ParseIngestArgs(argc, argv, args, error)) return ingest::ReportBadArgs(kTool, error);

  std::vector<std::string> paths;
  std::vector<Journal> journals;
  if (!ListJournals(args.input, paths, error) || !ReadJournals(paths, journals, error)) {
    return ingest::ReportFailure(kTool, error);
  }
  if (paths.empty()) return ingest::ReportFailure(kTool, "no .jrn files in " + args.input);

  ingest::PatientDbBuilder builder(args.output);
  if (!BuildDb(journals, builder, error)) return ingest::ReportFailure(kTool, error);
  std::cout << kTool << ": wrote " << builder.DbPath() << " from " << paths.size()
            << " journal file(s)\n";
  return 0;
}
