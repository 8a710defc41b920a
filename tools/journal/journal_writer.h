#pragma once

// Writes journal files (format in tools/README.md).

#include <string>
#include <vector>

#include "journal/journal_record.h"

namespace journal {

// The line of one record, without its line end. False with `error` set
// when the kind or a key is no name (a-z, 0-9, '_'), a key repeats, or a
// value is not UTF-8 or holds a NUL byte.
bool FormatRecord(const Record& record, std::string& line, std::string* error);

// Writes the version line, one line per record and the end line into
// `path` + ".part", then renames it to `path` (replacing a file there), so
// that the name `path` only ever holds a whole journal. False with `error`
// set when a record is refused or the file cannot be written; nothing is
// then left at either name.
bool WriteJournalFile(const std::string& path, const std::vector<Record>& records,
                      std::string* error);

}  // namespace journal
