#pragma once

// The three files of a table (data, production index, memo) under the
// names they are stored with. Tables come from Windows, where letter case
// does not count: "PATIENTS.DBF" may sit beside "PATIENTS.cdx" and
// "PATIENTS.fpt", and those exact names are the ones to read and write.

#include <string>

namespace tabulix {

struct TableFiles {
  std::string folder;  // without a trailing separator; "." for none
  std::string dbf;     // full paths, each under the name found on disk,
  std::string cdx;     // or, for a file that does not exist, the base
  std::string fpt;     // name with the extension in the case of its siblings
};

// The files of the table at `table_path` (the data file's path, with or
// without its extension; "/" or "\" separate folders).
TableFiles FindTableFiles(const std::string& table_path);

// The base name of the table's data file as stored ("PATIENTS").
std::string TableBaseName(const TableFiles& files);

// The base name of the new table that a conversion builds beside the
// table whose base name is `table_base`: "PATIENT2", or "PATIENT3" for a
// table itself named "PATIENT2" (in any letter case), so that the new
// files never take a name of the table's own.
std::string ConversionBaseName(const std::string& table_base);

// The conversion's own files beside the table `table`, "PATIENT2.DBF",
// "PATIENT2.CDX" and "PATIENT2.FPT" (ConversionBaseName), found whatever
// their letter case.
TableFiles FindConversionFiles(const TableFiles& table);

bool FileExists(const std::string& path);

// What tells the file at `path` from every other file of its volume, and
// stays with it when it is renamed or exchanged: empty when there is none.
std::string FileIdentityText(const std::string& path);

}  // namespace tabulix
