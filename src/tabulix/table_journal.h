#pragma once

// The progress record of a run that changes the table: a small text file
// beside it, "TABULIX.JOURNAL", written and synced before the first change
// and removed once the change is whole. A run that finds it knows that an
// earlier run was cut short in the middle of a change, and what change;
// it finishes or undoes that change before anything else (see the README).
// Its updates go through "TABULIX.JOURNAL.new", renamed over it.

#include <string>
#include <vector>

#include "platform/c4/progress_record.h"

namespace tabulix {

constexpr const char* kJournalName = c4::kProgressRecordName;
constexpr int kJournalVersion = 2;

using c4::HasPendingTableWork;

// One file of a conversion's new table and the table's file it takes the
// place of, by name in the table folder, each with its identity
// (FileIdentityText) before the exchange; an empty `table_id`: the
// table had no such file.
struct JournalPair {
  std::string fresh, table, fresh_id, table_id;
};

struct TableJournal {
  std::string kind;   // "convert" or "write"
  std::string stage;  // convert: "build" or "swap"; write: "add", "update" or "delete"
  std::string number;             // update, delete: the patient's number
  long rows = 0;                  // add: the table's row count before it
  std::vector<JournalPair> pairs;  // swap: data, index and memo
  // Read back: 1 for a record of the format before staged files carried
  // a tag of their own (c4::IsEarlierStagedNameOf); written: always the
  // current one.
  int version = kJournalVersion;
};

// The record's path in the table folder `folder`.
std::string JournalPath(const std::string& folder);

// Writes the record durably. False, with the reason, when it was not.
bool WriteJournal(const std::string& folder, const TableJournal& journal, std::string* error);
// 1 when a record was read, 0 when there is none, -1 when it cannot be
// read or understood (the reason names it).
int ReadJournal(const std::string& folder, TableJournal* journal, std::string* error);
// Removes the record and a cut update of it; true when none is left.
bool RemoveJournal(const std::string& folder, std::string* error);

}  // namespace tabulix
