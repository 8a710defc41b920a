// Writes a small patient table of an older layout, as other programs wrote
// them, for the Windows build's runs of the tool on it:
//
//   make_old_table middle|oldest FOLDER
//
// FOLDER/PATIENTS.DBF, PATIENTS.CDX and (middle layout) PATIENTS.FPT, with
// the rows the tool's tests start from (old_tables.h), among them the live
// patients M0000001 and B0000001.

#include <cstdio>
#include <string>

#include "old_tables.h"

int main(int argc, char** argv) {
  const std::string layout_name = argc == 3 ? argv[1] : "";
  if (layout_name != "middle" && layout_name != "oldest") {
    std::fprintf(stderr, "usage: make_old_table middle|oldest FOLDER\n");
    return 2;
  }
  const tabulix::Layout layout = layout_name == "middle" ? tabulix::Layout::kMiddle : tabulix::Layout::kOldest;
  const std::string folder = argv[2];
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  const int status = tabulix_test::WriteOldTable(&code, layout, folder + "/PATIENTS.DBF", folder + "/PATIENTS.CDX",
                                                 tabulix_test::OldRows(layout));
  code4initUndo(&code);
  if (status != 0) std::fprintf(stderr, "make_old_table: the table was not written (%d)\n", status);
  return status;
}
