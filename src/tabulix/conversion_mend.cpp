#include "tabulix/conversion_mend.h"

#include <vector>

#include "base/string_util.h"
#include "platform/c4/raw_file.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "tabulix/conversion_mend_checks.h"
#include "tabulix/table_files.h"
#include "tabulix/table_guard.h"

namespace tabulix {

namespace {

std::string In(const std::string& folder, const std::string& name) {
  return folder + static_cast<char>(platform::kPathSeparator) + name;
}

constexpr const char* kExchangeSuffix = ".exchange";

// A record names the table's own files only, each in its own role: one
// pair per extension, the conversion's new file (ConversionBaseName) with
// the table's file of the same extension (letter case aside). Anything
// else was not written by this tool and is not acted on.
bool NamesOwnFiles(const TableFiles& table, const TableJournal& journal) {
  static const char* const kExtensions[] = {".DBF", ".CDX", ".FPT"};
  const std::string base = TableBaseName(table);
  if (base.empty()) return false;
  const std::string fresh_base = ConversionBaseName(base);
  bool seen[3] = {false, false, false};
  for (const JournalPair& pair : journal.pairs) {
    bool known = false;
    for (size_t i = 0; i < 3 && !known; ++i) {
      known = base::AsciiIEquals(pair.fresh, fresh_base + kExtensions[i]) &&
              base::AsciiIEquals(pair.table, base + kExtensions[i]) && !seen[i];
      seen[i] = seen[i] || known;
    }
    if (!known) return false;
  }
  return seen[0] && seen[1] && seen[2];
}

// `name` as the folder's entry is named, whatever its letter case; false
// when two entries bear it in different cases: either may be the one the
// record means.
bool ResolveName(const std::vector<platform::ListedEntry>& entries, const std::string& folder,
                 std::string* name, std::string* error) {
  std::string found;
  for (const platform::ListedEntry& entry : entries) {
    if (!base::AsciiIEquals(entry.name, *name)) continue;
    if (!found.empty()) {
      *error = In(folder, found) + " and " + In(folder, entry.name) + " both answer to " + *name +
               ": move one away";
      return false;
    }
    found = entry.name;
  }
  if (!found.empty()) *name = found;
  return true;
}

// The record's names, and the half-exchanged names of its new files, as
// stored on disk.
bool ResolveNames(const std::string& folder, TableJournal* journal, std::vector<std::string>* halves,
                  std::string* error) {
  std::vector<platform::ListedEntry> entries;
  if (!platform::ListFolder(folder, entries, error)) return false;
  for (JournalPair& pair : journal->pairs) {
    halves->push_back(pair.fresh + kExchangeSuffix);
    if (!ResolveName(entries, folder, &pair.fresh, error) || !ResolveName(entries, folder, &pair.table, error) ||
        !ResolveName(entries, folder, &halves->back(), error)) {
      return false;
    }
  }
  return true;
}

// Windows exchanges two names in two steps; between them the new file's
// name is missing and the old file waits under a name of its own, `half`.
// The first step is the exchange proper: the mend makes the second, and
// only for the files the record knows: the table's name holding the new
// file, the waiting one the table's old file.
bool IsCutExchange(const PlannedPair& planned, const std::string& half) {
  const JournalPair& pair = planned.pair;
  return !FileExists(planned.other) && FileExists(half) && !pair.table_id.empty() &&
         FileIdentityText(half) == pair.table_id && FileIdentityText(planned.table) == pair.fresh_id;
}

PairState StateOf(const PlannedPair& planned) {
  const JournalPair& pair = planned.pair;
  const std::string fresh = FileIdentityText(planned.other);
  const std::string table = FileIdentityText(planned.table);
  if (table == pair.table_id && fresh == pair.fresh_id) return PairState::kBefore;
  if (table == pair.fresh_id && fresh == pair.table_id) return PairState::kExchanged;
  if (table == pair.fresh_id && fresh.empty()) return PairState::kOldRemoved;
  return PairState::kOther;
}

std::string Disagreeing(const std::string& folder, const JournalPair& pair) {
  return In(folder, pair.table) + " and " + In(folder, pair.fresh) + " are not the files that " +
         JournalPath(folder) + " names; they may hold either table: move them away";
}

bool RemoveAll(const std::vector<std::string>& paths, FileOps& ops, std::string* error) {
  for (const std::string& path : paths) {
    if (FileExists(path) && !ops.Remove(path, error)) return false;
  }
  return true;
}

// All three exchanges were made: the old files go.
bool Finish(const std::vector<PlannedPair>& pairs, FileOps& ops, std::string* error) {
  std::vector<std::string> old;
  for (const PlannedPair& planned : pairs) {
    if (planned.state == PairState::kExchanged && !planned.pair.table_id.empty()) old.push_back(planned.other);
  }
  return RemoveAll(old, ops, error);
}

// Some exchanges were not made: those that were are undone, last first,
// and the new files go.
bool Undo(const TableFiles& files, const TableJournal& journal, const std::vector<PlannedPair>& pairs,
          FileOps& ops, std::string* error) {
  for (size_t i = pairs.size(); i-- > 0;) {
    const PlannedPair& planned = pairs[i];
    if (planned.state != PairState::kExchanged) continue;
    const bool ok = planned.pair.table_id.empty() ? ops.Rename(planned.table, planned.other, error)
                                                  : ops.Exchange(planned.other, planned.table, error);
    if (!ok) return false;
  }
  return ops.Sync(files.folder, error) && RemoveConversionFiles(files, ops, error, journal.version == 1);
}

// Where each pair's files are, and what the mend makes of them: nothing is
// changed until the record agrees with the files (FilesAgreeWithRecord).
bool PlanSwap(const std::string& folder, TableJournal journal, std::vector<PlannedPair>* pairs,
              std::string* error) {
  std::vector<std::string> halves;
  if (!ResolveNames(folder, &journal, &halves, error)) return false;
  for (size_t i = 0; i < journal.pairs.size(); ++i) {
    const JournalPair& pair = journal.pairs[i];
    PlannedPair planned{pair, In(folder, pair.table), In(folder, pair.fresh)};
    const std::string half = In(folder, halves[i]);
    if (IsCutExchange(planned, half)) {
      planned.other = half;
      planned.cut = true;
    }
    planned.state = StateOf(planned);
    if (planned.state == PairState::kOther) {
      *error = Disagreeing(folder, pair);
      return false;
    }
    pairs->push_back(planned);
  }
  return true;
}

bool MendSwap(const TableFiles& files, const TableJournal& journal, FileOps& ops, std::string* error) {
  std::vector<PlannedPair> pairs;
  if (!PlanSwap(files.folder, journal, &pairs, error)) return false;
  bool all_exchanged = true, any_removed = false;
  for (const PlannedPair& planned : pairs) {
    all_exchanged = all_exchanged && planned.state != PairState::kBefore;
    any_removed = any_removed || planned.state == PairState::kOldRemoved;
  }
  if (any_removed && !all_exchanged) {
    for (const PlannedPair& planned : pairs) {
      if (planned.state == PairState::kBefore) *error = Disagreeing(files.folder, planned.pair);
    }
    return false;
  }
  if (!FilesAgreeWithRecord(JournalPath(files.folder), pairs, error)) return false;
  for (PlannedPair& planned : pairs) {
    if (!planned.cut) continue;
    const std::string fresh = In(files.folder, planned.pair.fresh);
    if (!ops.Rename(planned.other, fresh, error)) return false;
    planned.other = fresh;
  }
  return all_exchanged ? Finish(pairs, ops, error) : Undo(files, journal, pairs, ops, error);
}

// A conversion cut while building: its new files go, the table stays.
bool MendBuild(const TableFiles& files, const TableJournal& journal, FileOps& ops, std::string* error) {
  const TableFiles fresh = FindConversionFiles(files);
  return HaveOneNameEach(JournalPath(files.folder), {files.dbf, files.cdx, files.fpt, fresh.dbf, fresh.cdx, fresh.fpt},
                         error) &&
         RemoveConversionFiles(files, ops, error, journal.version == 1);
}

bool Mend(const TableFiles& files, const TableJournal& journal, FileOps& ops, std::string* error) {
  const bool mended =
      journal.stage == "swap" ? MendSwap(files, journal, ops, error) : MendBuild(files, journal, ops, error);
  return mended && ops.Sync(files.folder, error) && RemoveJournal(files.folder, error);
}

}  // namespace

bool RemoveStagedFiles(const std::string& folder, const std::string& target_name, FileOps& ops,
                       std::string* error, bool earlier_too) {
  std::vector<platform::ListedEntry> entries;
  if (!platform::ListFolder(folder, entries, error)) return false;
  for (const platform::ListedEntry& entry : entries) {
    const bool staged = c4::IsStagedNameOf(entry.name, target_name) ||
                        (earlier_too && c4::IsEarlierStagedNameOf(entry.name, target_name));
    if (entry.type != platform::ListedType::kFile || !staged) continue;
    if (!ops.Remove(In(folder, entry.name), error)) return false;
  }
  return true;
}

bool RemoveConversionFiles(const TableFiles& table, FileOps& ops, std::string* error, bool earlier_too) {
  const TableFiles fresh = FindConversionFiles(table);
  for (const std::string* path : {&fresh.dbf, &fresh.cdx, &fresh.fpt}) {
    const std::string name = path->substr(table.folder.size() + 1);
    if (!RemoveStagedFiles(table.folder, name, ops, error, earlier_too) || !RemoveAll({*path}, ops, error)) {
      return false;
    }
  }
  return true;
}

int MendConversion(const std::string& table_path, int wait_hundredths, std::string* error) {
  FileOps ops;
  return MendConversion(table_path, wait_hundredths, ops, error);
}

int MendConversion(const std::string& table_path, int wait_hundredths, FileOps& ops, std::string* error) {
  const TableFiles table = FindTableFiles(table_path);
  HeldTableLocks locks;
  if (!locks.Lock(table.dbf, wait_hundredths, error)) return -1;
  TableJournal journal;
  const int read = ReadJournal(table.folder, &journal, error);
  if (read < 0) return -1;
  if (read == 0) return RemoveJournal(table.folder, error) ? 0 : -1;
  if (journal.kind != "convert") return 0;
  if (journal.stage == "swap" && !NamesOwnFiles(table, journal)) {
    *error = JournalPath(table.folder) + " names files that are not the table's own: move it away";
    return -1;
  }
  return Mend(table, journal, ops, error) ? 0 : -1;
}

}  // namespace tabulix
