#pragma once

// An open table: the data file (the only source of truth), its memo file,
// its production index rebuilt in memory, the record buffer with the
// current position, and the table lock held from open to close.
//
// Committed changes are held in memory (records in the data file's image,
// memo texts, the tags) until a move, flush or close writes them, in the
// order that never leaves a record pointing at a memo that is not there and
// never reports a failure for a change that was made: the new index file
// written and synced beside the old one, then memo blocks, records,
// end-of-file byte, the header's date and count, and last the rename that
// puts the new index in place.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/c4/c4dll.h"
#include "platform/c4/dbf_file.h"
#include "platform/c4/error.h"
#include "platform/c4/memo_file.h"
#include "platform/c4/raw_file.h"
#include "platform/c4/tag_index.h"

namespace c4 {

struct TableOptions {
  bool read_only = false;
  bool exclusive = false;  // the exclusive lock even for reading only
  bool open_index = true;
  int lock_wait = kC4LockWait;  // hundredths of a second
  int default_unique = r4unique;  // how unique tags read from an index act
};

struct CreateOptions {
  int code_page = 1252;
  uint32_t memo_block_size = 64;
  bool replace = true;  // replace existing files of the same names
};

struct MemoSlot : F4MEMO {
  bool loaded = false;
  std::string text;
};

class Field : public FIELD4 {
 public:
  Field(DATA4* table, const FieldDesc* desc, MemoSlot* slot);

  const FieldDesc& desc() const { return *desc_; }
  // Room for texts the library hands out for this field.
  std::string& buffer() { return buffer_; }

 private:
  const FieldDesc* desc_;
  std::string buffer_;
};

class ProductionIndex : public INDEX4 {
 public:
  std::string path;
  std::vector<std::unique_ptr<TagIndex>> tags;
  bool dirty = false;        // the file lags behind the tags
  bool file_behind = false;  // it lags behind rows already written
};

class Table : public DATA4 {
 public:
  ~Table();

  // Null with `err` set when the table cannot be opened. A production index
  // that is missing or cannot be used leaves the table open without it,
  // with `index_err` telling why; a table whose header announces an index
  // can then be read but not changed.
  static std::unique_ptr<Table> Open(CODE4* c4, const std::string& name, const TableOptions& options,
                                     Error* err, Error* index_err);
  // Writes the data file, the memo file when a field needs one and the
  // index when tags are given, then opens the new table. Nothing is left
  // behind when a field or tag is refused.
  static std::unique_ptr<Table> Create(CODE4* c4, const std::string& name,
                                       const std::vector<FieldSpec>& fields,
                                       const std::vector<TagDef>& tags, const CreateOptions& create,
                                       const TableOptions& options, Error* err);

  // Writes what is pending and closes the files; the result of the writes.
  int Close(Error* err);

  const std::string& path() const { return dbf_.file().path(); }
  int code_page() const { return code_page_; }
  uint32_t record_count() const { return dbf_.record_count(); }
  int field_count() const { return static_cast<int>(fields_.size()); }
  Field* field(int index) { return fields_[index].get(); }
  const DbfLayout& layout() const { return dbf_.layout(); }

  ProductionIndex* index() { return index_.get(); }
  TagIndex* FindTag(const std::string& name) const;
  TagIndex* NextTag(const TagIndex* after) const;
  void SelectTag(TagIndex* tag) { selected_ = tag; }
  TagIndex* selected() const { return selected_; }

  // Navigation: r4success, r4after, r4eof, r4bof or r4entry, or a negative
  // error with `err` set. A move first commits a changed record and writes
  // every pending change.
  int Top(Error* err);
  int Skip(long n, Error* err);
  int Go(long recno, Error* err);
  int PositionSet(double position, Error* err);
  int Seek(const char* value, size_t length, Error* err);
  int SeekNext(const char* value, size_t length, Error* err);
  bool eof() const { return eof_; }
  // The current record's number; record_count() + 1 at the end, 0 while an
  // append is started.
  long recno() const { return recno_; }

  // The record buffer.
  char* record() { return &record_[0]; }
  void Blank();
  void SetDeleted(bool deleted);
  bool deleted() const { return record_[0] == '*'; }
  int AppendStart(bool use_memo_entries, Error* err);
  int Append(Error* err);
  // Commits a changed record and writes every pending change (or the index
  // file alone when it lags behind).
  int Flush(Error* err);
  // Writes what is pending, then the production index file afresh from
  // the rows: an index that another run left behind them is made whole.
  int Reindex(Error* err);

  // The memo of the current record, read from the memo file on first use.
  bool LoadMemo(Field* field, Error* err);
  void SetMemo(Field* field, const char* text, size_t length);

 private:
  Table() = default;
  bool OpenFiles(const std::string& path, const TableOptions& options, Error* err);
  bool CheckMemoPointers(Error* err) const;
  bool OpenIndex(const std::string& path, int default_unique, Error* err);
  // The index file built from the tags, staged beside the old one.
  bool StageIndex(StagedFile* staged, Error* err) const;
  // The tags as the data file holds the rows, after a change failed.
  void RebuildTags();
  // Writes the index file again when it lags behind the tags.
  int WriteIndex(Error* err);

  void LoadRecord(uint32_t recno);
  void GoEof();
  int Leave(bool write, Error* err);
  int GoPosition(size_t position, size_t size);
  int CommitRecord(Error* err);
  bool CheckUnique(const std::vector<std::string>& keys, const std::vector<bool>& passes,
                   uint32_t recno) const;
  void UpdateTags(uint32_t recno, const std::vector<std::string>& keys,
                  const std::vector<bool>& passes);
  int WritePending(Error* err);
  void DropPending();
  bool StageMemos(uint32_t recno, Error* err);
  bool WritePendingMemos(Error* err);
  size_t FieldIndex(const Field* field) const;
  void RestoreUniqueKey(TagIndex* tag, const std::string& key, uint32_t changed);
  void MakeKeys(std::vector<std::string>* keys, std::vector<bool>* passes) const;
  bool HasChanges() const;
  uint32_t MemoPointer(const FieldDesc& field) const;
  void StoreMemoPointer(const FieldDesc& field, uint32_t block);
  bool CanWrite(Error* err) const;

  DbfFile dbf_;
  MemoFile memo_;
  bool read_only_ = false;
  int code_page_ = 0;
  std::vector<std::unique_ptr<MemoSlot>> memos_;  // by field, null for fields without memo
  std::vector<std::unique_ptr<Field>> fields_;
  // Memo texts of committed changes not yet written, by record and field.
  std::map<std::pair<uint32_t, size_t>, std::string> pending_memos_;
  std::unique_ptr<ProductionIndex> index_;
  TagIndex* selected_ = nullptr;

  std::string record_;
  long recno_ = 0;
  bool eof_ = false;
  bool appending_ = false;
};

// Where the memo file and the index of a data file lie: the data file's
// name with ".fpt" or ".cdx", found whatever the letter case.
std::string SiblingPath(const std::string& dbf_path, const char* extension);

}  // namespace c4
