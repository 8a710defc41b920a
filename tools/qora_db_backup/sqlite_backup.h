#pragma once

// Copies a live SQLite database with SQLite's online backup API, so that a
// database in use by another connection is copied in a consistent state.

#include <string>

namespace qora_backup {

// Copies `source` (which must exist; it is never created) to `target`
// through `target` + ".part", checks the copy (PRAGMA quick_check) and
// renames it to `target`. On failure nothing is left at either name and
// `error` says why. A source held locked by a writer is waited for up to
// about a minute.
bool BackupDatabase(const std::string& source, const std::string& target, std::string& error);

}  // namespace qora_backup
