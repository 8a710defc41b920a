/*
 * Keeps one tag's keys in memory: `keys_` holds one fixed-length key slot per record number,
 * `present_` flags the records the tag holds, and `order_` lists those record numbers sorted by
 * key and then by record number. Make compiles and checks the key and filter expressions, and
 * Follow attaches the tag to the data file's rows with the order marked unbuilt. The first reader
 * or writer call goes through Ready to Build, which keys every passing row, sorts them with
 * SortByKey and, for a unique tag, drops repeated keys. The searches binary-search `order_`, and
 * Insert and Remove keep all three vectors in step.
 */
#include "platform/c4/tag_index.h"

#include <algorithm>
#include <cstring>

namespace c4 {

namespace {

// Make refuses keys longer than this, so a key is between 1 and 240 bytes.
constexpr uint32_t kMaxKeyLength = 240;
// Build reserves this many extra rows, so appends after a build do not reallocate the buffers
// straight away.
constexpr size_t kSpareRows = 64;

// A row to sort: its key's first eight bytes as a number that orders as
// the bytes do, so that most comparisons touch neither the key buffer nor
// memcmp.
struct SortEntry {
  uint64_t head;
  uint32_t recno;
};

// Packs the first eight bytes big-endian and pads a shorter key with zero bytes, so unsigned
// comparison of heads matches memcmp. For example, the 2-byte key "AB" gives 0x4142000000000000.
uint64_t KeyHead(const char* key, uint32_t length) {
  uint64_t head = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    head = (head << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0);
  }
  return head;
}

// `order` (record numbers) sorted by key, then by record number; `keys`
// holds the key of record r at (r - 1) * length.
void SortByKey(std::vector<uint32_t>* order, const char* keys, uint32_t length) {
  std::vector<SortEntry> entries;
  entries.reserve(order->size());
  for (uint32_t recno : *order) {
    entries.push_back({KeyHead(keys + size_t(recno - 1) * length, length), recno});
  }
  // Bytes past the head, compared only when two heads are equal. A 10-byte key leaves 2 bytes
  // here, and a key of 8 bytes or fewer leaves none.
  const uint32_t rest = length > 8 ? length - 8 : 0;
  std::sort(entries.begin(), entries.end(), [keys, length, rest](const SortEntry& a, const SortEntry& b) {
    if (a.head != b.head) return a.head < b.head;
    if (rest != 0) {
      int c = std::memcmp(keys + size_t(a.recno - 1) * length + 8,
                          keys + size_t(b.recno - 1) * length + 8, rest);
      if (c != 0) return c < 0;
    }
    // Equal keys are ordered by record number, which makes the order total and the same one
    // Position searches.
    return a.recno < b.recno;
  });
  for (size_t i = 0; i < entries.size(); ++i) (*order)[i] = entries[i].recno;
}

}  // namespace

TagIndex::TagIndex(TagDef def, std::unique_ptr<Expression> key, std::unique_ptr<Expression> filter)
    : def_(std::move(def)), key_(std::move(key)), filter_(std::move(filter)) {}

std::unique_ptr<TagIndex> TagIndex::Make(const TagDef& def, const DbfLayout& layout, int code_page,
                                         Error* err) {
  // The key is compiled first, and a failed compile leaves its error in `err`.
  std::unique_ptr<Expression> key = Expression::Compile(def.expression, layout, code_page, err);
  if (!key) return nullptr;
  if (key->type() != ValueType::kChar) {
    err->Fail(e4expr, "tag " + def.name + ": key \"" + def.expression +
                          "\" does not give text, the only key type supported");
    return nullptr;
  }
  // Accepted lengths run from 1 to kMaxKeyLength.
  if (key->length() == 0 || key->length() > kMaxKeyLength) {
    err->Fail(e4expr, "tag " + def.name + ": key \"" + def.expression + "\" is " +
                          std::to_string(key->length()) + " bytes long, more than an index holds");
    return nullptr;
  }
  // A key length of 0 means the definition was not read from a file, so any length is accepted.
  if (def.key_length != 0 && def.key_length != key->length()) {
    err->Fail(e4index, "tag " + def.name + ": key length " + std::to_string(def.key_length) +
                           " does not match \"" + def.expression + "\" (" +
                           std::to_string(key->length()) + ")");
    return nullptr;
  }
  std::unique_ptr<Expression> filter;
  if (!def.filter.empty()) {
    filter = Expression::Compile(def.filter, layout, code_page, err);
    if (!filter) return nullptr;
    if (filter->type() != ValueType::kLogical) {
      err->Fail(e4expr, "tag " + def.name + ": filter \"" + def.filter + "\" is not a condition");
      return nullptr;
    }
  }
  // The stored definition always carries the expression's key length, which KeyOf and the search
  // functions rely on.
  TagDef compiled = def;
  compiled.key_length = key->length();
  return std::unique_ptr<TagIndex>(new TagIndex(compiled, std::move(key), std::move(filter)));
}

// A tag without a filter holds every row.
bool TagIndex::Passes(const char* record) const {
  return !filter_ || filter_->EvalLogical(record);
}

void TagIndex::MakeKey(const char* record, char* key) const { key_->EvalChar(record, key); }

// Grows the buffers to cover `recno` and never shrinks them. New slots get flag 0 and space-filled
// keys; for example, recno 5 with 10-byte keys gives a 50-byte `keys_`.
void TagIndex::Reserve(uint32_t recno) {
  if (present_.size() < recno) {
    present_.resize(recno, 0);
    keys_.resize(size_t(recno) * def_.key_length, ' ');
  }
}

// Rows change under a followed tag, so the order is dropped and rebuilt at the next Ready.
void TagIndex::Follow(const DbfFile* rows) {
  rows_ = rows;
  built_ = false;
}

void TagIndex::Build() const {
  built_ = true;
  const uint32_t count = rows_ ? rows_->record_count() : 0;
  // Room for the rows a run usually adds: adding one then moves no key.
  present_.reserve(count + kSpareRows);
  keys_.reserve(size_t(count + kSpareRows) * def_.key_length);
  // Every slot is reset, so a row that fails the filter keeps a blank key and a 0 flag.
  present_.assign(count, 0);
  keys_.assign(size_t(count) * def_.key_length, ' ');
  order_.clear();
  for (uint32_t recno = 1; recno <= count; ++recno) {
    const char* record = rows_->Record(recno);
    if (!Passes(record)) continue;
    MakeKey(record, &keys_[size_t(recno - 1) * def_.key_length]);
    order_.push_back(recno);
  }
  const uint32_t n = def_.key_length;
  SortByKey(&order_, keys_.data(), n);
  // std::unique keeps the first entry of each run of equal keys. Ties are sorted by record number,
  // so the lowest record wins: if rows 3 and 7 both key "SMITH", 3 stays and 7 gets no flag.
  if (def_.unique != 0) {
    auto same_key = [this, n](uint32_t a, uint32_t b) {
      return std::memcmp(KeyOf(a), KeyOf(b), n) == 0;
    };
    order_.erase(std::unique(order_.begin(), order_.end(), same_key), order_.end());
  }
  for (uint32_t recno : order_) present_[recno - 1] = 1;
}

// Runs lower_bound over (key, record) pairs. The result is the record's index if it is held, or
// else where Insert would put it.
size_t TagIndex::Position(const char* key, uint32_t recno) const {
  Ready();
  const uint32_t n = def_.key_length;
  auto it = std::lower_bound(order_.begin(), order_.end(), recno,
                             [this, key, n](uint32_t held, uint32_t wanted) {
                               int c = std::memcmp(KeyOf(held), key, n);
                               return c < 0 || (c == 0 && held < wanted);
                             });
  return static_cast<size_t>(it - order_.begin());
}

// Returns kNone for record 0, for a record past the buffers, and for a record the tag leaves out.
// A held record is searched by its own stored key.
size_t TagIndex::Find(uint32_t recno) const {
  Ready();
  if (recno == 0 || recno > present_.size() || !present_[recno - 1]) return kNone;
  return Position(KeyOf(recno), recno);
}

// Compares only the first `length` bytes, with `length` capped at the key length, so "SM" finds
// the first key that starts with SM or sorts above it.
size_t TagIndex::LowerBound(const char* value, size_t length) const {
  Ready();
  length = std::min<size_t>(length, def_.key_length);
  auto it = std::lower_bound(order_.begin(), order_.end(), value,
                             [this, length](uint32_t held, const char* wanted) {
                               return std::memcmp(KeyOf(held), wanted, length) < 0;
                             });
  return static_cast<size_t>(it - order_.begin());
}

// Together with LowerBound it gives the half-open range of every key that begins with `value`.
size_t TagIndex::UpperBound(const char* value, size_t length) const {
  Ready();
  length = std::min<size_t>(length, def_.key_length);
  auto it = std::upper_bound(order_.begin(), order_.end(), value,
                             [this, length](const char* wanted, uint32_t held) {
                               return std::memcmp(wanted, KeyOf(held), length) < 0;
                             });
  return static_cast<size_t>(it - order_.begin());
}

// Walks the run of equal keys from its first entry. A `recno` of 0 matches no record, so any
// holder of the key counts.
bool TagIndex::HoldsKey(const char* key, uint32_t recno) const {
  for (size_t pos = LowerBound(key, def_.key_length); pos < order_.size(); ++pos) {
    if (std::memcmp(KeyOf(order_[pos]), key, def_.key_length) != 0) return false;
    if (order_[pos] != recno) return true;
  }
  return false;
}

// Reserve runs before `present_` is read, and any earlier entry is removed, so a record never
// appears twice in the order.
void TagIndex::Insert(uint32_t recno, const char* key) {
  Ready();
  Reserve(recno);
  if (present_[recno - 1]) Remove(recno);
  size_t pos = Position(key, recno);
  std::memcpy(&keys_[size_t(recno - 1) * def_.key_length], key, def_.key_length);
  order_.insert(order_.begin() + pos, recno);
  present_[recno - 1] = 1;
}

// Does nothing for a record the tag does not hold. The key bytes stay in `keys_` but are no longer
// referenced.
void TagIndex::Remove(uint32_t recno) {
  size_t pos = Find(recno);
  if (pos == kNone) return;
  order_.erase(order_.begin() + pos);
  present_[recno - 1] = 0;
}

}  // namespace c4
