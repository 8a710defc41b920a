#pragma once

// What the next run does with a conversion that a killed run left
// unfinished, by its progress record: one cut while building the new table
// has its new files removed; one cut among the exchanges is undone
// exchange by exchange, unless all three were made, when the old files
// left under the new table's names are removed instead. Either way the
// table is then whole, of one layout, with no file of the conversion left.
// Nothing is renamed or removed before the files themselves agree with
// what the record says of them (conversion_mend_checks.h).

#include <string>

#include "tabulix/file_replacement.h"
#include "tabulix/table_files.h"
#include "tabulix/table_journal.h"

namespace tabulix {

// Under the exclusive lock of the table at `table_path` (taken here,
// waiting at most `wait_hundredths`), finishes or undoes the conversion
// its record tells of and removes the record. 0 when no conversion is left
// unfinished (a record of another kind stays); -1 with the reason, naming
// the files, when the files disagree with the record or a step fails:
// nothing is then removed. The lock holds throughout, as the data file's
// name keeps its file: the data file is exchanged last, so a conversion
// with it exchanged is finished, never undone.
int MendConversion(const std::string& table_path, int wait_hundredths, std::string* error);
int MendConversion(const std::string& table_path, int wait_hundredths, FileOps& ops, std::string* error);

// The files of a conversion's new table beside the table `table`
// ("PATIENT2.*", FindConversionFiles), and what staging them left; removes
// them. `earlier_too`: also staged files under the names of a record of the
// earlier format. False with the reason.
bool RemoveConversionFiles(const TableFiles& table, FileOps& ops, std::string* error,
                           bool earlier_too = false);

// Removes the files that staging a new `target_name` (no folder) in
// `folder` left behind: names with the staging tag only, and, when
// `earlier_too` (a record of the earlier format tells that this file was
// being written), the names staged files had before. False with the reason.
bool RemoveStagedFiles(const std::string& folder, const std::string& target_name, FileOps& ops,
                       std::string* error, bool earlier_too = false);

}  // namespace tabulix
