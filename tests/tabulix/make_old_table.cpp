// Writes a small patient table of an older layout, as other programs wrote
// them, for the Windows build's runs of the tool on it:
//
//   make_old_table middle|oldest FOLDER
//
// FOLDER/PATIENTS.DBF, PATIENTS.CDX and (middle layout) PATIENTS.FPT, with
// the live patients M0000001 and B0000001 and one deleted row.

#include <cstdio>
#include <string>

#include "old_tables.h"

int main(int argc, char** argv) {
  const std::string layout_name = argc == 3 ? argv[1] : "";
  if (layout_name != "middle" && layout_name != "oldest") {
    std::fprintf(stderr, "usage: make_old_table middle|oldest FOLDER\n");
    return 2;
  }
  const bool middle = layout_name == "middle";
  const std::string folder = argv[2];
  // NUMERO, NOM, PRENOM and the other fields of the layout.
  const std::vector<tabulix_test::OldRow> rows =
      middle ? std::vector<tabulix_test::OldRow>{
                   {true, {"M0000001", "Martin", "Paul", "", "", "19311224", "", "", "", "", "", "", "a note", "1"}},
                   {false, {"D0000001", "Durand", "Eve", "", "", "19500101", "", "", "", "", "", "", "gone", ""}},
                   {true, {"B0000001", "Bernard", "Luc", "", "", "19700101", "", "", "", "", "", "", "", ""}}}
             : std::vector<tabulix_test::OldRow>{
                   {true, {"M0000001", "Martin", "Paul", "24/12/31", "", "", "", "", "", "", "a note", ""}},
                   {false, {"D0000001", "Durand", "Eve", "01/01/50", "", "", "", "", "", "", "", ""}},
                   {true, {"B0000001", "Bernard", "Luc", "02/03/45", "", "", "", "", "", "", "", ""}}};
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  const int status = tabulix_test::WriteOldTable(&code, middle ? tabulix::Layout::kMiddle : tabulix::Layout::kOldest,
                                                 folder + "/PATIENTS.DBF", folder + "/PATIENTS.CDX", rows);
  code4initUndo(&code);
  if (status != 0) std::fprintf(stderr, "make_old_table: the table was not written (%d)\n", status);
  return status;
}
