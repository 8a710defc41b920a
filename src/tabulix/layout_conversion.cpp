#include "tabulix/layout_conversion.h"

#include <vector>

#include <filesystem>
#include <system_error>

#include "tabulix/conversion_mend.h"
#include "tabulix/file_replacement.h"
#include "tabulix/layout_row_copy.h"
#include "tabulix/table_files.h"
#include "tabulix/table_guard.h"
#include "tabulix/table_journal.h"

namespace tabulix {

namespace {

// The settings a conversion works under, the caller's back at the end:
// the old table opens read-only with its index (to tell a stale leftover
// from a half-done swap) under the exclusive lock, as for a write, and no
// existing file is ever overwritten. (A file open for writing could not be
// exchanged on Windows.)
class ConversionSettings {
 public:
  explicit ConversionSettings(CODE4* c4) : c4_(c4), saved_(*c4) {
    c4->readOnly = 1;
    c4->accessMode = OPEN4DENY_RW;
    c4->autoOpen = 1;
    c4->safety = 1;
  }
  ~ConversionSettings() {
    c4_->readOnly = saved_.readOnly;
    c4_->accessMode = saved_.accessMode;
    c4_->autoOpen = saved_.autoOpen;
    c4_->safety = saved_.safety;
  }

 private:
  CODE4* c4_;
  CODE4 saved_;
};

std::vector<std::string> ExistingFiles(const TableFiles& files) {
  std::vector<std::string> found;
  for (const std::string* path : {&files.dbf, &files.cdx, &files.fpt}) {
    if (FileExists(*path)) found.push_back(*path);
  }
  return found;
}

std::string Listed(const std::vector<std::string>& paths) {
  std::string text;
  for (size_t i = 0; i < paths.size(); ++i) text += (i ? ", " : "") + paths[i];
  return text;
}

// Whether the open table's three files are untouched by a swap: the index,
// swapped first, still belongs to an older layout.
bool IsUntouchedOldTable(DATA4* table) {
  Layout layout = RecognizeLayout(table);
  if (layout != Layout::kMiddle && layout != Layout::kOldest) return false;
  if (d4index(table, nullptr) == nullptr) return false;
  int report_unknown = table->c4->errTagName;
  table->c4->errTagName = 0;
  bool has_new_tag = d4tag(table, kTagByExternalId) != nullptr;
  table->c4->errTagName = report_unknown;
  return !has_new_tag;
}

// Builds the new table beside the old one; false with `error` set, the
// new files then possibly partly made.
bool BuildNewTable(CODE4* c4, DATA4* old, Layout from, const TableFiles& fresh, std::string* error) {
  DATA4* made = d4create(c4, fresh.dbf.c_str(), kCurrentLayoutFields, kPatientTags);
  if (made == nullptr) {
    *error = "cannot create " + fresh.dbf + ": " + error4text(c4);
    return false;
  }
  bool copied = CopyLiveRows(old, from, made, error) == 0;
  if (d4close(made) != 0 && copied) {
    *error = "cannot write " + fresh.dbf + ": " + error4text(c4);
    copied = false;
  }
  return copied;
}

// Every name the conversion uses that exists must be a plain file: a
// folder in the place of one would be exchanged as if it were the table's.
bool NamesAreFiles(const TableFiles& table, const TableFiles& fresh, std::string* error) {
  const std::string journal = JournalPath(table.folder);
  for (const std::string* path :
       {&table.cdx, &table.fpt, &fresh.dbf, &fresh.cdx, &fresh.fpt, &journal}) {
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::u8path(*path), ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      *error = "cannot convert " + table.dbf + ": " + *path + " is not a file";
      return false;
    }
  }
  return true;
}

std::string NameIn(const TableFiles& files, const std::string& path) {
  return path.substr(files.folder.size() + 1);
}

// The record of the exchanges about to be made, in their order.
TableJournal SwapRecord(const TableFiles& table, const TableFiles& fresh) {
  TableJournal journal{"convert", "swap", "", 0, {}};
  for (auto member : {&TableFiles::cdx, &TableFiles::fpt, &TableFiles::dbf}) {
    journal.pairs.push_back({NameIn(fresh, fresh.*member), NameIn(table, table.*member),
                             FileIdentityText(fresh.*member), FileIdentityText(table.*member)});
  }
  return journal;
}

// The replacement's file operations, which take the table's lock on the
// new data file as soon as it holds the table's name: until the old files
// and the record are gone, a run that opens it waits. (It cannot be held
// before: Windows exchanges no file that is open.)
class LockingNewDataFile : public FileOps {
 public:
  LockingNewDataFile(FileOps& ops, const std::string& dbf, int wait) : ops_(ops), dbf_(dbf), wait_(wait) {}
  bool Exchange(const std::string& a, const std::string& b, std::string* error) override {
    if (!ops_.Exchange(a, b, error)) return false;
    // Without the lock the work goes on: a run that comes in finds the
    // record and finishes the same work. Undoing the exchange (the old
    // file, locked by this run, back under the name) takes no lock.
    if (b == dbf_ && !tried_) {
      tried_ = true;
      std::string ignored;
      locks_.Lock(dbf_, wait_, &ignored);
    }
    return true;
  }
  bool Rename(const std::string& from, const std::string& to, std::string* error) override {
    return ops_.Rename(from, to, error);
  }
  bool Remove(const std::string& path, std::string* error) override { return ops_.Remove(path, error); }
  bool Sync(const std::string& path, std::string* error) override { return ops_.Sync(path, error); }

 private:
  FileOps& ops_;
  std::string dbf_;
  int wait_;
  bool tried_ = false;
  HeldTableLocks locks_;
};

// Puts the built new table in the old one's place; the result of the
// replacement, the record then removed unless a later run must mend.
Replacement Swap(const TableFiles& table, const TableFiles& fresh, FileOps& ops, std::string* error) {
  if (!WriteJournal(table.folder, SwapRecord(table, fresh), error)) return Replacement::kUndone;
  const Replacement replaced = ReplaceTableFiles(table, fresh, ops, error);
  if (replaced == Replacement::kDone && !RemoveJournal(table.folder, error)) return Replacement::kLeftOver;
  return replaced;
}

int Convert(CODE4* c4, const std::string& table_path, Layout from, FileOps& ops, std::string* error) {
  TableFiles table = FindTableFiles(table_path);
  DATA4* old = d4open(c4, table.dbf.c_str());
  if (old == nullptr) {
    *error = "cannot open " + table.dbf + ": " + error4text(c4);
    return -1;
  }
  // Read again under the lock: another run may have converted the table,
  // or been cut short in the middle of a change, meanwhile.
  if (HasPendingTableWork(table.dbf)) {
    d4close(old);
    return 1;
  }
  const Layout layout = RecognizeLayout(old);
  if (layout == Layout::kCurrent) {
    d4close(old);
    return 0;
  }
  TableFiles fresh = FindConversionFiles(table);
  if (!NamesAreFiles(table, fresh, error) || RemoveStaleConversionFiles(old, table_path, error) != 0) {
    d4close(old);
    return -1;
  }
  if (layout != from) {
    *error = table.dbf + " is not of the " + LayoutName(from) + " layout";
    d4close(old);
    return -1;
  }
  // The old table stays open, and its lock held, until the new one has
  // taken its place: a run that waits for the table meanwhile then opens
  // the new one, never changes the old one behind the conversion's back.
  // On Windows a removed file that is still open keeps its name until it
  // is closed: the new data file's lock is let go only after the old one.
  fresh = FindConversionFiles(table);
  LockingNewDataFile locking(ops, table.dbf, c4->lockWait);
  Replacement replaced = Replacement::kUndone;
  const bool recorded = WriteJournal(table.folder, {"convert", "build", "", 0, {}}, error);
  if (recorded && BuildNewTable(c4, old, from, fresh, error)) replaced = Swap(table, fresh, locking, error);
  d4close(old);
  if (replaced == Replacement::kUndone && recorded) {
    std::string why;
    if (!RemoveConversionFiles(table, ops, &why) || !RemoveJournal(table.folder, &why)) *error += "; " + why;
  }
  return replaced == Replacement::kDone ? 0 : -1;
}

}  // namespace

int ConvertToCurrentLayout(Context4& context, const std::string& table_path, Layout from,
                           std::string* error) {
  FileOps ops;
  return ConvertToCurrentLayout(context, table_path, from, ops, error);
}

int ConvertToCurrentLayout(Context4& context, const std::string& table_path, Layout from,
                           FileOps& ops, std::string* error) {
  if (from != Layout::kMiddle && from != Layout::kOldest) {
    *error = std::string("a table of the ") + LayoutName(from) + " layout is not converted";
    return -1;
  }
  ConversionSettings settings(context.Code());
  return Convert(context.Code(), table_path, from, ops, error);
}

int RemoveStaleConversionFiles(DATA4* table, const std::string& table_path, std::string* error) {
  TableFiles files = FindTableFiles(table_path);
  std::vector<std::string> stale = ExistingFiles(FindConversionFiles(files));
  if (stale.empty()) return 0;
  if (!IsUntouchedOldTable(table)) {
    *error = Listed(stale) + " are left over from an interrupted conversion of " + files.dbf +
             " and may hold the only copy of parts of the old table: move them away before opening it";
    return -1;
  }
  for (const std::string& path : stale) {
    FileOps ops;
    if (!ops.Remove(path, error)) return -1;
  }
  return 0;
}

}  // namespace tabulix
