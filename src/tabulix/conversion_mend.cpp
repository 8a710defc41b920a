#include "tabulix/conversion_mend.h"

#include <vector>

#include "platform/c4/raw_file.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "tabulix/table_files.h"
#include "tabulix/table_guard.h"

namespace tabulix {

namespace {

enum class PairState {
  kBefore,      // not exchanged
  kExchanged,   // the table's name holds the new file, the old one is under the new name
  kOldRemoved,  // exchanged, and the old file removed
  kOther,       // neither: the files disagree with the record
};

std::string In(const std::string& folder, const std::string& name) {
  return folder + static_cast<char>(platform::kPathSeparator) + name;
}

// Windows exchanges two names in two steps; between them the new file's
// name is missing and the old file waits under a name of its own. The
// first step is the exchange proper: the second is made here.
bool FinishCutExchange(const std::string& fresh, FileOps& ops, std::string* error) {
  const std::string half = fresh + ".exchange";
  if (FileExists(fresh) || !FileExists(half)) return true;
  return ops.Rename(half, fresh, error);
}

PairState StateOf(const std::string& folder, const JournalPair& pair) {
  const std::string fresh = FileIdentityText(In(folder, pair.fresh));
  const std::string table = FileIdentityText(In(folder, pair.table));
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
bool Finish(const std::string& folder, const TableJournal& journal, const std::vector<PairState>& states,
            FileOps& ops, std::string* error) {
  std::vector<std::string> old;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i] == PairState::kExchanged && !journal.pairs[i].table_id.empty()) {
      old.push_back(In(folder, journal.pairs[i].fresh));
    }
  }
  return RemoveAll(old, ops, error);
}

// Some exchanges were not made: those that were are undone, last first,
// and the new files go.
bool Undo(const std::string& folder, const TableJournal& journal, const std::vector<PairState>& states,
          FileOps& ops, std::string* error) {
  for (size_t i = states.size(); i-- > 0;) {
    if (states[i] != PairState::kExchanged) continue;
    const JournalPair& pair = journal.pairs[i];
    const std::string fresh = In(folder, pair.fresh);
    const std::string table = In(folder, pair.table);
    const bool ok = pair.table_id.empty() ? ops.Rename(table, fresh, error) : ops.Exchange(fresh, table, error);
    if (!ok) return false;
  }
  return ops.Sync(folder, error) && RemoveConversionFiles(folder, ops, error);
}

bool MendSwap(const std::string& folder, const TableJournal& journal, FileOps& ops, std::string* error) {
  for (const JournalPair& pair : journal.pairs) {
    if (!FinishCutExchange(In(folder, pair.fresh), ops, error)) return false;
  }
  std::vector<PairState> states;
  bool all_exchanged = true, any_removed = false;
  for (const JournalPair& pair : journal.pairs) {
    states.push_back(StateOf(folder, pair));
    if (states.back() == PairState::kOther) {
      *error = Disagreeing(folder, pair);
      return false;
    }
    all_exchanged = all_exchanged && states.back() != PairState::kBefore;
    any_removed = any_removed || states.back() == PairState::kOldRemoved;
  }
  if (any_removed && !all_exchanged) {
    for (size_t i = 0; i < states.size(); ++i) {
      if (states[i] == PairState::kBefore) *error = Disagreeing(folder, journal.pairs[i]);
    }
    return false;
  }
  return all_exchanged ? Finish(folder, journal, states, ops, error) : Undo(folder, journal, states, ops, error);
}

bool Mend(const std::string& folder, const TableJournal& journal, FileOps& ops, std::string* error) {
  const bool mended = journal.stage == "swap" ? MendSwap(folder, journal, ops, error)
                                             : RemoveConversionFiles(folder, ops, error);
  return mended && ops.Sync(folder, error) && RemoveJournal(folder, error);
}

}  // namespace

bool RemoveStagedFiles(const std::string& folder, const std::string& target_name, FileOps& ops,
                       std::string* error) {
  std::vector<platform::ListedEntry> entries;
  if (!platform::ListFolder(folder, entries, error)) return false;
  for (const platform::ListedEntry& entry : entries) {
    if (entry.type != platform::ListedType::kFile || !c4::IsStagedNameOf(entry.name, target_name)) continue;
    if (!ops.Remove(In(folder, entry.name), error)) return false;
  }
  return true;
}

bool RemoveConversionFiles(const std::string& folder, FileOps& ops, std::string* error) {
  const TableFiles fresh = FindConversionFiles(folder);
  for (const std::string* path : {&fresh.dbf, &fresh.cdx, &fresh.fpt}) {
    const std::string name = path->substr(folder.size() + 1);
    if (!RemoveStagedFiles(folder, name, ops, error) || !RemoveAll({*path}, ops, error)) return false;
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
  return Mend(table.folder, journal, ops, error) ? 0 : -1;
}

}  // namespace tabulix
