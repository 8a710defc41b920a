#include "tabulix/file_replacement.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/c4/kill_point.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"

namespace tabulix {

bool FileOps::Exchange(const std::string& a, const std::string& b, std::string* error) {
  C4_KILL_POINT("exchange");
  return platform::ExchangeFiles(a, b, error, [] { C4_KILL_POINT("exchange-half"); });
}

bool FileOps::Rename(const std::string& from, const std::string& to, std::string* error) {
  C4_KILL_POINT("rename");
  return platform::RenameWithoutReplacing(from, to, error);
}

bool FileOps::Remove(const std::string& path, std::string* error) {
  C4_KILL_POINT("remove");
  // A file already gone (another run finished the same work) is removed.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  *error = "cannot remove " + path + ": " + platform::ErrorMessage(errno);
  return false;
}

bool FileOps::Sync(const std::string& path, std::string* error) {
  C4_KILL_POINT("sync");
  return platform::SyncToDisk(path, error);
}

namespace {

// One file of the new set and the table's file it replaces.
struct Move {
  std::string fresh;
  std::string table;
  bool exchanged;  // false: the table had no such file, the new one was renamed
};

class Replacer {
 public:
  Replacer(FileOps& ops, std::string* error) : ops_(ops), error_(error) {}

  bool Put(const std::string& fresh, const std::string& table) {
    bool exchange = FileExists(table);
    bool ok = exchange ? ops_.Exchange(fresh, table, error_) : ops_.Rename(fresh, table, error_);
    if (ok) done_.push_back({fresh, table, exchange});
    return ok;
  }

  // Undoes every move made, last first; false when one cannot be undone.
  bool Undo() {
    while (!done_.empty()) {
      const Move& move = done_.back();
      std::string why;
      bool ok = move.exchanged ? ops_.Exchange(move.fresh, move.table, &why)
                               : ops_.Rename(move.table, move.fresh, &why);
      if (!ok) {
        *error_ += "; undoing failed too (" + why + "), so " + move.table + " and " + move.fresh +
                   " may hold either table";
        return false;
      }
      done_.pop_back();
    }
    return true;
  }

  Replacement Failed() { return Undo() ? Replacement::kUndone : Replacement::kStuck; }

  // Removes the old files, now under the new set's names. The first
  // removal is the last point at which the old table can come back.
  Replacement RemoveOld() {
    std::vector<std::string> left;
    bool removed_any = false;
    for (const Move& move : done_) {
      if (!move.exchanged) continue;
      std::string why;
      if (ops_.Remove(move.fresh, &why)) {
        removed_any = true;
      } else if (!removed_any) {
        *error_ = why;
        return Failed();
      } else {
        left.push_back(move.fresh + " (" + why + ")");
      }
    }
    if (left.empty()) return Replacement::kDone;
    *error_ = "the table was converted, but files of the old one are left over: ";
    for (size_t i = 0; i < left.size(); ++i) *error_ += (i ? "; " : "") + left[i];
    return Replacement::kLeftOver;
  }

 private:
  FileOps& ops_;
  std::string* error_;
  std::vector<Move> done_;
};

}  // namespace

Replacement ReplaceTableFiles(const TableFiles& table, const TableFiles& fresh, FileOps& ops,
                              std::string* error) {
  for (const std::string* path : {&fresh.dbf, &fresh.cdx, &fresh.fpt}) {
    if (!ops.Sync(*path, error)) return Replacement::kUndone;
  }
  Replacer replacer(ops, error);
  if (!replacer.Put(fresh.cdx, table.cdx) || !replacer.Put(fresh.fpt, table.fpt) ||
      !replacer.Put(fresh.dbf, table.dbf)) {
    return replacer.Failed();
  }
  // The new names must be on the disk before the old files go.
  if (!ops.Sync(table.folder, error)) return replacer.Failed();
  return replacer.RemoveOld();
}

}  // namespace tabulix
