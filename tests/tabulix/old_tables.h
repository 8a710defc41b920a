#pragma once

// Patient tables of the older layouts as other programs wrote them: the
// data and memo files by python3-dbf, the index (CRITERE_NOM and
// CRITERE_NUMERO, the tags those layouts carry) by the xBase layer.

#include <string>
#include <vector>

#include "platform/c4/c4dll.h"
#include "tabulix/support/folder_files.h"
#include "tabulix/patient_layout.h"

namespace tabulix_test {

struct OldRow {
  bool live;
  std::vector<std::string> values;  // in field order; missing ones blank
};

// Writes `dbf_path` and `cdx_path` (any names, any letter case); the memo
// file, for the middle layout, is named like the data file with ".FPT".
// The python script's exit status: 0 when written, c4_test::kModuleMissing
// or kCommandMissing when python3-dbf is not there.
int WriteOldTable(CODE4* c4, tabulix::Layout layout, const std::string& dbf_path,
                  const std::string& cdx_path, const std::vector<OldRow>& rows);

// The rows of the tables of the older layouts the tool's tests start from:
// the middle layout's with three live patients and one deleted, the
// oldest's with two live (one of whose DATE is no date) and one deleted.
const std::vector<OldRow>& OldRows(tabulix::Layout layout);

}  // namespace tabulix_test
