#pragma once

// Patient tables of the older layouts as other programs wrote them: the
// data and memo files by python3-dbf, the index (CRITERE_NOM and
// CRITERE_NUMERO, the tags those layouts carry) by the xBase layer.

#include <string>
#include <vector>

#include "platform/c4/c4dll.h"
#include "tabulix/patient_layout.h"

namespace tabulix_test {

struct OldRow {
  bool live;
  std::vector<std::string> values;  // in field order; missing ones blank
};

struct OldTable {
  std::string name;  // a folder name
  tabulix::Layout layout;
  std::vector<OldRow> rows;
};

// Every table the tests start from. The Windows build cannot write them
// itself: the Linux build's make_old_table writes them all beforehand.
const std::vector<OldTable>& OldTables();
// The one named `name`: "middle" and "oldest" are those of the tool's
// runs, the middle layout's with three live patients and one deleted, the
// oldest's with two live (one of whose DATE is no date) and one deleted,
// among them the live M0000001 and B0000001; the others are the layout
// conversion's (layout_conversion_test.cpp).
const OldTable& FindOldTable(const std::string& name);

// Writes `dbf_path` and `cdx_path` (any names, any letter case); the memo
// file, for the middle layout, is named like the data file with ".FPT" in
// the letter case of its extension.
// The python script's exit status: 0 when written, c4_test::kModuleMissing
// or kCommandMissing when python3-dbf is not there. Linux build only.
int WriteOldTable(CODE4* c4, tabulix::Layout layout, const std::string& dbf_path,
                  const std::string& cdx_path, const std::vector<OldRow>& rows);

}  // namespace tabulix_test
