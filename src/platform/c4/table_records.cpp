// The record buffer and the commits that write it: appends, changes of an
// existing record, memos and the in-memory tags that follow them.

#include <algorithm>
#include <cstring>

#include "platform/c4/table.h"

namespace c4 {

namespace {

bool IsBinaryField(const FieldDesc& field) {
  switch (field.type) {
    case 'I': case 'B': case 'T': case 'Y': case '0': return true;
    case 'M': case 'G': case 'P': case 'W': return field.length == 4;
    default: return false;
  }
}

}  // namespace

void Table::Blank() {
  for (const FieldDesc& field : dbf_.layout().fields) {
    std::fill_n(&record_[field.offset], field.length, IsBinaryField(field) ? '\0' : ' ');
  }
  for (const auto& slot : memos_) {
    if (!slot) continue;
    slot->loaded = true;
    slot->text.clear();
    slot->isChanged = 0;
  }
  recordChanged = 1;
}

void Table::SetDeleted(bool deleted) {
  record_[0] = deleted ? '*' : ' ';
  recordChanged = 1;
}

void Table::LoadRecord(uint32_t recno) {
  std::memcpy(&record_[0], dbf_.Record(recno), record_.size());
  recno_ = recno;
  eof_ = false;
  appending_ = false;
  recordChanged = 0;
  for (const auto& slot : memos_) {
    if (!slot) continue;
    slot->loaded = false;
    slot->text.clear();
    slot->isChanged = 0;
  }
}

void Table::GoEof() {
  record_[0] = ' ';
  Blank();
  recordChanged = 0;
  recno_ = static_cast<long>(dbf_.record_count()) + 1;
  eof_ = true;
  appending_ = false;
}

bool Table::HasChanges() const {
  if (recordChanged) return true;
  for (const auto& slot : memos_) {
    if (slot && slot->isChanged) return true;
  }
  return false;
}

bool Table::CanWrite(Error* err) const {
  if (read_only_) return err->Fail(e4write, path() + " is open for reading only");
  // Other programs trust the index the table announces; a change it does
  // not follow would leave them an index that lies.
  if ((dbf_.layout().table_flags & kTableHasIndex) && !index_) {
    return err->Fail(e4index, path() + ": its production index is not open, so it cannot be changed");
  }
  return true;
}

uint32_t Table::MemoPointer(const FieldDesc& field) const {
  uint32_t block = 0;
  return DecodeMemoPointer(record_.data() + field.offset, field.length, &block) ? block : 0;
}

void Table::StoreMemoPointer(const FieldDesc& field, uint32_t block) {
  EncodeMemoPointer(block, field.length, &record_[field.offset]);
}

bool Table::LoadMemo(Field* field, Error* err) {
  MemoSlot* slot = static_cast<MemoSlot*>(field->memo);
  if (slot == nullptr || slot->loaded) return true;
  slot->text.clear();
  uint32_t block = MemoPointer(field->desc());
  if (block != 0 && !memo_.Read(block, &slot->text, err)) return false;
  slot->loaded = true;
  return true;
}

void Table::SetMemo(Field* field, const char* text, size_t length) {
  MemoSlot* slot = static_cast<MemoSlot*>(field->memo);
  // Storing the text a memo already holds writes nothing, so that saving an
  // unchanged row does not make the memo file grow.
  if (slot->loaded && !slot->isChanged && slot->text.size() == length &&
      (length == 0 || std::memcmp(slot->text.data(), text, length) == 0)) {
    return;
  }
  slot->text.assign(text, length);
  slot->loaded = true;
  slot->isChanged = 1;
  recordChanged = 1;
}

// New memo text always goes to fresh blocks; an emptied memo only clears
// the record's pointer.
bool Table::WriteMemos(Error* err) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    MemoSlot* slot = memos_[i].get();
    if (slot == nullptr || !slot->isChanged) continue;
    if (!LoadMemo(fields_[i].get(), err)) return false;
    uint32_t block = 0;
    if (!slot->text.empty() && !memo_.Append(slot->text.data(), slot->text.size(), &block, err)) {
      return false;
    }
    StoreMemoPointer(fields_[i]->desc(), block);
  }
  return true;
}

void Table::MakeKeys(std::vector<std::string>* keys, std::vector<bool>* passes) const {
  if (!index_) return;
  for (const auto& tag : index_->tags) {
    std::string key(tag->key_length(), ' ');
    bool in_tag = tag->Passes(record_.data());
    if (in_tag) tag->MakeKey(record_.data(), &key[0]);
    keys->push_back(key);
    passes->push_back(in_tag);
  }
}

bool Table::CheckUnique(const std::vector<std::string>& keys, const std::vector<bool>& passes,
                        uint32_t recno) const {
  if (!index_) return true;
  for (size_t i = 0; i < index_->tags.size(); ++i) {
    const TagIndex& tag = *index_->tags[i];
    if (tag.def().unique == r4unique && passes[i] && tag.HoldsKey(keys[i].data(), recno)) {
      return false;
    }
  }
  return true;
}

// Runs before the record is written, so that the index file can be built
// from the tags first.
void Table::UpdateTags(uint32_t recno, const std::vector<std::string>& keys,
                       const std::vector<bool>& passes) {
  if (!index_) return;
  for (size_t i = 0; i < index_->tags.size(); ++i) {
    TagIndex* tag = index_->tags[i].get();
    size_t held = tag->Find(recno);
    std::string old_key = held == TagIndex::kNone ? "" : std::string(tag->KeyAt(held), tag->key_length());
    tag->Remove(recno);
    bool keep_out = tag->def().unique == r4uniqueContinue && tag->HoldsKey(keys[i].data(), recno);
    if (passes[i] && !keep_out) tag->Insert(recno, keys[i].data());
    if (!old_key.empty() && tag->def().unique != 0) RestoreUniqueKey(tag, old_key, recno);
  }
  index_->dirty = true;
}

// A unique tag keeps one row per key, so a key whose row left it goes to
// the next row holding that key, as a rebuild would. Rows share a key of a
// tag that refuses repeats only when another program wrote them so. The
// changed row itself is skipped: the data file still holds its old bytes.
void Table::RestoreUniqueKey(TagIndex* tag, const std::string& key, uint32_t changed) {
  if (tag->HoldsKey(key.data(), 0)) return;
  std::string candidate(tag->key_length(), ' ');
  for (uint32_t recno = 1; recno <= dbf_.record_count(); ++recno) {
    if (recno == changed) continue;
    const char* row = dbf_.Record(recno);
    if (!tag->Passes(row)) continue;
    tag->MakeKey(row, &candidate[0]);
    if (candidate == key) {
      tag->Insert(recno, candidate.data());
      return;
    }
  }
}

int Table::CommitRecord(Error* err) {
  if (!CanWrite(err)) return err->code;
  std::vector<std::string> keys;
  std::vector<bool> passes;
  MakeKeys(&keys, &passes);
  if (!CheckUnique(keys, passes, static_cast<uint32_t>(recno_))) {
    // Refused: the file keeps the record as it was, and so does the buffer.
    LoadRecord(static_cast<uint32_t>(recno_));
    return r4unique;
  }
  int result = WriteChange(static_cast<uint32_t>(recno_), keys, passes, err);
  if (result != r4success) return result;
  recordChanged = 0;
  for (const auto& slot : memos_) {
    if (slot) slot->isChanged = 0;
  }
  return r4success;
}

int Table::AppendStart(bool use_memo_entries, Error* err) {
  if (!CanWrite(err)) return err->code;
  int result = Leave(err);
  if (result != r4success) return result;
  bool on_record = !eof_ && recno_ >= 1;
  if (!on_record) {
    record_[0] = ' ';
    Blank();
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    MemoSlot* slot = memos_[i].get();
    if (slot == nullptr) continue;
    if (use_memo_entries && on_record) {
      if (!LoadMemo(fields_[i].get(), err)) return err->code;
      slot->isChanged = slot->text.empty() ? 0 : 1;
    } else {
      slot->loaded = true;
      slot->text.clear();
      slot->isChanged = 0;
    }
    // The new record gets blocks of its own when it is written.
    StoreMemoPointer(fields_[i]->desc(), 0);
  }
  appending_ = true;
  recno_ = 0;
  eof_ = false;
  recordChanged = 0;
  return r4success;
}

int Table::Append(Error* err) {
  if (!appending_) {
    err->Fail(e4parm, "d4append needs d4appendStart first");
    return e4parm;
  }
  if (!CanWrite(err)) return err->code;
  std::vector<std::string> keys;
  std::vector<bool> passes;
  MakeKeys(&keys, &passes);
  // A refused append adds nothing and stays started, so that the caller
  // can change the key and append again.
  if (!CheckUnique(keys, passes, 0)) return r4unique;
  uint32_t recno = dbf_.record_count() + 1;
  int result = WriteChange(recno, keys, passes, err);
  if (result != r4success) return result;
  appending_ = false;
  recno_ = recno;
  recordChanged = 0;
  for (const auto& slot : memos_) {
    if (slot) slot->isChanged = 0;
  }
  return r4success;
}

// The new index goes to a synced file beside the old one before anything
// else is written, as it is the largest write and the likeliest to fail
// (a full disk): a failure up to the record's write leaves every file as
// it was. Only then come the memos, the record and the header, and last
// the rename that puts the new index in place.
int Table::WriteChange(uint32_t recno, const std::vector<std::string>& keys,
                       const std::vector<bool>& passes, Error* err) {
  const bool append = recno > dbf_.record_count();
  UpdateTags(recno, keys, passes);
  StagedFile new_index;
  if (!StageIndex(&new_index, err) || !WriteMemos(err) ||
      !(append ? dbf_.AppendRecord(record_.data(), err)
               : dbf_.WriteRecord(recno, record_.data(), err))) {
    RebuildTags();
    return err->code;
  }
  if (index_ && !new_index.Commit(err)) {
    // The row is written; the index file lags behind it until a later
    // flush or the close writes it again.
    err->text = path() + ": the row was written, but its index could not be updated: " + err->text;
    return err->code;
  }
  if (index_) index_->dirty = false;
  return r4success;
}

int Table::Flush(Error* err) {
  if (!appending_ && !eof_ && recno_ >= 1 && HasChanges()) {
    int result = CommitRecord(err);
    if (result != r4success) return result;
  }
  return WriteIndex(err);
}

}  // namespace c4
