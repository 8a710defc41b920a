#pragma once

// Brings a table of an older layout (middle or oldest) to the current
// layout, never losing a patient or the table:
// - the new table is built beside the old one as "PATIENT2.DBF",
//   "PATIENT2.CDX" and "PATIENT2.FPT" ("PATIENT3.*" beside a table that is
//   itself named "PATIENT2": table_files.h), every live row copied in
//   record order; a live row that cannot be copied (a unique tag refuses
//   its key) fails the conversion;
// - only when all three new files are complete are they swapped with the
//   table's files, in an order that a failure at any step undoes, leaving
//   the old table byte for byte and no "PATIENT2.*";
// - it runs under the table's exclusive lock, reading the layout again once
//   it holds it, so that of runs started together one converts;
// - a progress record beside the table (table_journal.h) tells a run that
//   finds the conversion cut short how to finish or undo it
//   (conversion_mend.h);
// - the table keeps the names its files are stored under.
// The oldest layout goes straight to the current one, so every tag has
// its field.

#include <string>

#include "tabulix/context4.h"
#include "tabulix/file_replacement.h"
#include "tabulix/patient_layout.h"

namespace tabulix {

// Converts the closed table at `table_path` (its data file, extension
// optional) from `from` (kMiddle or kOldest) to the current layout, waiting
// for the table's exclusive lock as writers do. 0 when done, or when
// another run converted the table meanwhile; 1 when a run was cut short
// in the middle of a change of the table, which is to be mended first;
// -1 when not, with one line for standard error in `error`, the table then
// as it was or left for the next run to mend. The context's settings are
// restored.
int ConvertToCurrentLayout(Context4& context, const std::string& table_path, Layout from,
                           std::string* error);
// The same with the file operations of the replacement given.
int ConvertToCurrentLayout(Context4& context, const std::string& table_path, Layout from,
                           FileOps& ops, std::string* error);

// For the open table `table` at `table_path`: leftover new files of an
// interrupted conversion ("PATIENT2.*", FindConversionFiles) are removed
// while the table's three files are provably the old ones (an older
// layout whose index has no CRITERE_EXTNUM, which the swap replaces
// first). Otherwise, since they may hold the only copy of the old table,
// -1 with a line naming the files in `error`: the conversion is to be
// refused. 0 when none are left over.
int RemoveStaleConversionFiles(DATA4* table, const std::string& table_path, std::string* error);

}  // namespace tabulix
