// Moves and seeks, in record order or in the order of the selected tag.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/c4/table.h"

namespace c4 {

namespace {

// The rows in the order of a tag, or in record order without one.
class Order {
 public:
  // Positions are counted from 0. In record order, position p is record p + 1.
  Order(const TagIndex* tag, uint32_t record_count) : tag_(tag), count_(record_count) {}
  size_t size() const { return tag_ ? tag_->size() : count_; }
  uint32_t RecnoAt(size_t position) const {
    return tag_ ? tag_->RecnoAt(position) : static_cast<uint32_t>(position + 1);
  }

 private:
  const TagIndex* tag_;
  uint32_t count_;
};

bool OnlyBlanks(const char* text, size_t length) {
  return std::all_of(text, text + length, [](char c) { return c == ' '; });
}

}  // namespace

// Writes the current record when it changed; an append started and never
// finished is dropped.
int Table::Leave(Error* err) {
  // An append that was started but never finished is dropped by going to the end, and nothing is
  // written.
  if (appending_) {
    GoEof();
    return r4success;
  }
  // Nothing needs writing at the end of the table, before the first record, or when the buffer is
  // unchanged.
  if (eof_ || recno_ < 1 || !HasChanges()) return r4success;
  return CommitRecord(err);
}

int Table::GoPosition(size_t position, size_t size) {
  // Any position at or past the size, including any position in an empty order, leaves the table
  // at the end.
  if (position >= size) {
    GoEof();
    return r4eof;
  }
  LoadRecord(Order(selected_, record_count()).RecnoAt(position));
  return r4success;
}

int Table::Top(Error* err) {
  int left = Leave(err);
  if (left != r4success) return left;
  Order order(selected_, record_count());
  return GoPosition(0, order.size());
}

int Table::Skip(long n, Error* err) {
  int left = Leave(err);
  if (left != r4success) return left;
  Order order(selected_, record_count());
  long long size = static_cast<long long>(order.size());
  // At the end, the position counts as one past the last row, so a skip of -1 lands on the last
  // row.
  long long position = size;
  bool in_order = true;
  if (!eof_) {
    if (selected_) {
      size_t found = selected_->Find(static_cast<uint32_t>(recno_));
      if (found == TagIndex::kNone) {
        // The row is not in the tag: it sits between the keys around its own.
        std::string key(selected_->key_length(), ' ');
        selected_->MakeKey(dbf_.Record(static_cast<uint32_t>(recno_)), &key[0]);
        found = selected_->Position(key.data(), static_cast<uint32_t>(recno_));
        in_order = false;
      }
      position = static_cast<long long>(found);
    } else {
      position = recno_ - 1;
    }
  }
  // A row that is not in the tag gets the position where its key would be inserted, which is the
  // first row after it. A forward skip of 1 must land there, not past it: with an insertion point
  // of 3, n = 1 gives 3 and n = -1 gives 2.
  long long target = (in_order || n <= 0) ? position + n : position + n - 1;
  if (size == 0) {
    GoEof();
    return n < 0 ? r4bof : r4eof;
  }
  // A skip before the first row stays on the first row and reports r4bof.
  if (target < 0) {
    LoadRecord(order.RecnoAt(0));
    return r4bof;
  }
  return GoPosition(static_cast<size_t>(target), order.size());
}

int Table::Go(long recno, Error* err) {
  int left = Leave(err);
  if (left != r4success) return left;
  // The record is already committed by Leave, so an out-of-range number only reports r4entry and
  // does not move.
  if (recno < 1 || recno > static_cast<long>(record_count())) return r4entry;
  LoadRecord(static_cast<uint32_t>(recno));
  return r4success;
}

int Table::PositionSet(double position, Error* err) {
  int left = Leave(err);
  if (left != r4success) return left;
  Order order(selected_, record_count());
  if (order.size() == 0) return GoPosition(0, 0);
  double clamped = std::min(1.0, std::max(0.0, position));
  // The fraction is spread over the first to last position: 0.5 with 5 rows gives llround(0.5 * 4)
  // = 2, the third row.
  return GoPosition(static_cast<size_t>(std::llround(clamped * double(order.size() - 1))),
                    order.size());
}

int Table::Seek(const char* value, size_t length, Error* err) {
  int left = Leave(err);
  if (left != r4success) return left;
  if (!selected_) {
    err->Fail(e4parm, path() + ": a seek needs a selected tag");
    return e4parm;
  }
  const size_t key_length = selected_->key_length();
  // Blanks past the key length are ignored. Any other character past it makes the value longer
  // than every key.
  if (length > key_length && !OnlyBlanks(value + key_length, length - key_length)) {
    // No key begins with a text longer than the key: the seek stops past
    // every key that begins with the part the key can hold.
    size_t position = selected_->UpperBound(value, key_length);
    return GoPosition(position, selected_->size()) == r4eof ? r4eof : r4after;
  }
  length = std::min(length, key_length);
  size_t position = selected_->LowerBound(value, length);
  if (GoPosition(position, selected_->size()) == r4eof) return r4eof;
  // A key that only begins with the value still counts as found.
  return std::memcmp(selected_->KeyAt(position), value, length) == 0 ? r4success : r4after;
}

int Table::SeekNext(const char* value, size_t length, Error* err) {
  int left = Leave(err);
  if (left != r4success) return left;
  if (!selected_) {
    err->Fail(e4parm, path() + ": a seek needs a selected tag");
    return e4parm;
  }
  if (length > selected_->key_length()) {
    if (!OnlyBlanks(value + selected_->key_length(), length - selected_->key_length())) {
      return Seek(value, length, err);
    }
    length = selected_->key_length();
  }
  // If the current row's key matches the value, the seek moves on to the next row. Otherwise it
  // starts afresh.
  size_t position = eof_ ? TagIndex::kNone : selected_->Find(static_cast<uint32_t>(recno_));
  if (position == TagIndex::kNone ||
      std::memcmp(selected_->KeyAt(position), value, length) != 0) {
    return Seek(value, length, err);
  }
  if (GoPosition(position + 1, selected_->size()) == r4eof) return r4eof;
  return std::memcmp(selected_->KeyAt(position + 1), value, length) == 0 ? r4success : r4after;
}

}  // namespace c4
