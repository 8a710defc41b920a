#pragma once

// Reads journal files (format in tools/README.md). A journal is taken
// whole or not at all: any fault fails the read with a message that names
// the file and the line.

#include <string>
#include <vector>

#include "journal/journal_record.h"

namespace journal {

// Parses the text of a journal file. `name` only goes into the messages.
// Fails on: a first line other than "KESTREL-JOURNAL 1" (another version
// is named as unsupported), a malformed record line, a value that is not
// UTF-8, a missing or wrong end line, a last line without its line end
// (a cut-off file), or anything after the end line.
bool ParseJournal(const std::string& text, const std::string& name, std::vector<Record>& records,
                  std::string* error);

// ParseJournal of the file's contents; fails too when it cannot be read.
bool ReadJournalFile(const std::string& path, std::vector<Record>& records, std::string* error);

}  // namespace journal
