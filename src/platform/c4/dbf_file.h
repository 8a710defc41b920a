#pragma once

// A data file: its header and every record, kept in memory while the table
// is open (the table lock keeps other writers out), with the changes not
// yet written, and the writes of those changes in the order that keeps the
// file readable if a write is cut short: records, end-of-file byte, then
// the header's date and record count.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/c4/dbf_layout.h"
#include "platform/c4/error.h"
#include "platform/c4/raw_file.h"

namespace c4 {

// Reads and parses the header of the open data file `file`, and nothing
// after it.
bool ReadDbfHeader(const RawFile& file, DbfLayout* layout, Error* err);

class DbfFile {
 public:
  // Opening and reading are apart so that the caller can lock the file
  // before anything is read from it (c4::OpenLocked opens it).
  RawFile* file_to_open() { return &file_; }
  // Reads the header and every record.
  bool Load(Error* err);
  // Writes the header and end-of-file byte of a new, empty table.
  bool Create(const std::string& path, const DbfLayout& layout, bool replace, Error* err);
  void Close() { file_.Close(); }

  const DbfLayout& layout() const { return layout_; }
  const RawFile& file() const { return file_; }
  uint32_t record_count() const { return layout_.record_count; }
  uint32_t record_length() const { return layout_.record_length; }

  // Record `recno` (1-based, at most record_count()).
  const char* Record(uint32_t recno) const {
    return records_.data() + size_t(recno - 1) * layout_.record_length;
  }

  // Changes held in memory until WritePending: a record replaced, a record
  // added at the end (counted at once), a record's bytes changed in place.
  void SetRecord(uint32_t recno, const char* bytes);
  void AddRecord(const char* bytes);
  char* MutableRecord(uint32_t recno);
  bool HasPending() const { return !changed_.empty() || layout_.record_count != stored_count_; }
  // Writes the added records and the end-of-file byte, then the replaced
  // records, then the header's date and count: a failure while adding
  // (a full disk) leaves the file as readers knew it.
  bool WritePending(Error* err);

 private:
  bool WriteDateAndCount(uint32_t record_count, Error* err);

  RawFile file_;
  DbfLayout layout_;
  std::vector<char, BulkAllocator<char>> records_;
  uint32_t stored_count_ = 0;       // records the file holds
  std::vector<uint32_t> changed_;  // stored records replaced in memory, in no order
};

}  // namespace c4
