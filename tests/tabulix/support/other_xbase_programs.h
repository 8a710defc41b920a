#pragma once

// What the tool's tests take from other xBase programs of the host: tables
// of the older layouts as those programs wrote them, and their reading of
// the tool's tables. The Linux build runs the programs (python3-dbf,
// python3-dbfread, Perl's XBase::Index); a Windows program cannot start
// them under Wine, so the Windows build copies the tables the Linux
// build's make_old_table wrote beforehand and leaves the reading to the
// tests' own reader.

#include <string>
#include <vector>

#include "tabulix/patient_layout.h"
#include "tabulix/support/tabulix_run.h"

namespace tabulix_test {

// Puts the table of `layout` with OldRows(layout) (old_tables.h) in the
// machine's table place. Empty when it is there, else why the test cannot
// run (the writer is not installed).
std::string PutOlderTable(const TabulixMachine& machine, tabulix::Layout layout);

// The table as the other programs read it: every row, `rows` of them
// (TableNumbers), and in each tag one key for each live record number of
// `live_records` and no other. Nothing in the Windows build, nor when the
// readers are not installed.
void ExpectOtherReadersAgree(const TabulixMachine& machine, const std::vector<std::string>& rows,
                             const std::vector<unsigned>& live_records);

}  // namespace tabulix_test
