#pragma once

// What the mend of a conversion checks against the files themselves before
// it renames or removes anything. A record can only say which files it
// means; the files say what they are: a data file reads as a layout, and a
// file with a name elsewhere too (a hard link) may be another table's or a
// backup's, whatever the record says.

#include <string>
#include <vector>

#include "tabulix/table_journal.h"

namespace tabulix {

enum class PairState {
  kBefore,      // not exchanged
  kExchanged,   // the table's name holds the new file, the old one is under the new name
  kOldRemoved,  // exchanged, and the old file removed
  kOther,       // neither: the files disagree with the record
};

// One pair of the record and where its files are now.
struct PlannedPair {
  JournalPair pair;   // the names as stored
  std::string table;  // the path of the table's name
  std::string other;  // the path of the pair's other file: the new file's name, or the
                      // name a cut exchange left the old file under
  bool cut = false;   // `other` is that of a cut exchange
  PairState state = PairState::kOther;
};

// Whether every file that `paths` name, where there is one, is a plain file
// with no other name (not a link, exactly one hard link); false with the
// reason, naming `record`, when one is not.
bool HaveOneNameEach(const std::string& record, const std::vector<std::string>& paths, std::string* error);

// Whether the files of the record's pairs (`pairs`, none kOther; one per
// extension) are what the record takes them for: each plain with one name;
// the new data file of the current layout and the old one, where it is
// still there, of an older one; and the table without a file of its own
// only for the memo, and only beside an old data file of the oldest
// layout, which has no memo file. False with the reason, naming `record`.
bool FilesAgreeWithRecord(const std::string& record, const std::vector<PlannedPair>& pairs, std::string* error);

}  // namespace tabulix
