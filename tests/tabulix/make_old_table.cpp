// Writes the patient tables of the older layouts, as other programs wrote
// them, for the Windows build's tests, which cannot start those programs:
//
//   make_old_table FOLDER
//
// FOLDER/<name>/PATIENTS.DBF, PATIENTS.CDX and (middle layout)
// PATIENTS.FPT for each table of OldTables() (old_tables.h).

#include <cstdio>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "old_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_old_table FOLDER\n");
    return 2;
  }
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  int status = 0;
  for (const tabulix_test::OldTable& table : tabulix_test::OldTables()) {
    const std::string folder = std::string(argv[1]) + "/" + table.name;
    boost::filesystem::create_directories(folder);
    status = tabulix_test::WriteOldTable(&code, table.layout, folder + "/PATIENTS.DBF", folder + "/PATIENTS.CDX",
                                         table.rows);
    if (status != 0) {
      std::fprintf(stderr, "make_old_table: %s was not written (%d)\n", table.name.c_str(), status);
      break;
    }
  }
  code4initUndo(&code);
  return status;
}
