#pragma once

// The progress record of a table: a small file beside the table's files,
// written before a run changes them and removed once the change is whole
// (the writer and its format are the table tool's). It is a property of
// the table: while it is there, or its update "<name>.new" is, a run was
// cut short in the middle of a change, and the table's files are not to
// be copied or read as they stand by any program until the tool has
// completed the change.

#include <string>

namespace c4 {

constexpr const char* kProgressRecordName = "TABULIX.JOURNAL";
constexpr const char* kProgressRecordUpdateSuffix = ".new";

// The record's path in the table folder `folder` (with or without a
// trailing separator).
std::string ProgressRecordPath(const std::string& folder);

// Whether the folder of the table at `dbf_path` holds the record of a
// change that a run did not finish (or the start of one). Whatever has
// either name counts, a folder too; a link is not followed (on Windows the
// system's library follows it, so there one that leads nowhere is missed).
bool HasPendingTableWork(const std::string& dbf_path);

}  // namespace c4
