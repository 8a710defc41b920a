#pragma once

// Puts a complete new set of table files in the place of the old one so
// that a failure at any step is undone: the new files reach the disk
// first, then each trades names with its old file (index, memo, data: the
// data file, whose layout tells old from new, goes last), and the old
// files, now under the new files' names, are removed last.

#include <string>

#include "tabulix/table_files.h"

namespace tabulix {

// The file operations the replacement uses; a test makes any one fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual bool Exchange(const std::string& a, const std::string& b, std::string* error);
  virtual bool Rename(const std::string& from, const std::string& to, std::string* error);
  // True also when nothing has that name.
  virtual bool Remove(const std::string& path, std::string* error);
  virtual bool Sync(const std::string& path, std::string* error);
};

enum class Replacement {
  kDone,      // the table's names hold the new files; the old ones are gone
  kUndone,    // a step failed and was undone: the table as it was, `fresh` as given
  kLeftOver,  // the table's names hold the new files, but some old ones
              // are left under `fresh`'s names (named in `error`)
  kStuck,     // a step failed and its undo too: files of both sets are
              // mixed up, named in `error`; nothing may be removed
};

// `fresh` (data, index and memo files, all complete) takes the place of
// `table`, whose memo file need not exist.
Replacement ReplaceTableFiles(const TableFiles& table, const TableFiles& fresh, FileOps& ops,
                              std::string* error);

}  // namespace tabulix
