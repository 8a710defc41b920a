#pragma once

// One tag held in memory: the keys of the rows that pass its filter,
// sorted by key and then by record number. The order is built from the
// data file's rows when the tag is first used (a run that only seeks on
// one tag pays for that one alone) and kept up to date by every committed
// change; the index file is only ever written from it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/c4/c4dll.h"
#include "platform/c4/dbf_file.h"
#include "platform/c4/error.h"
#include "platform/c4/expression.h"
#include "platform/c4/raw_file.h"

namespace c4 {

struct TagDef {
  std::string name;  // as the index stores it: at most 10 characters, upper-case
  std::string expression;
  std::string filter;  // empty when every row belongs in the tag
  int unique = 0;      // 0, r4unique or r4uniqueContinue
  uint32_t key_length = 0;  // 0 until compiled; a key length read from a file must match
};

// What the index file writer needs of a tag: its keys in order.
class KeyList {
 public:
  virtual ~KeyList() = default;
  virtual size_t size() const = 0;
  virtual const char* KeyAt(size_t position) const = 0;
  virtual uint32_t RecnoAt(size_t position) const = 0;
};

class TagIndex : public TAG4, public KeyList {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Compiles the key and the filter. The key must give text; a key length
  // already in `def` (read from an index file) must be the expression's.
  static std::unique_ptr<TagIndex> Make(const TagDef& def, const DbfLayout& layout, int code_page,
                                        Error* err);

  const TagDef& def() const { return def_; }
  // An index file only says whether a tag is unique; the one who opens it
  // says how a unique tag acts.
  void set_unique(int unique) { def_.unique = unique; }
  uint32_t key_length() const { return def_.key_length; }

  bool Passes(const char* record) const;
  void MakeKey(const char* record, char* key) const;

  // The tag holds the rows of `rows` (null: none), put in order at the
  // first use. The rows must not change before then but through Insert and
  // Remove, which build the order first.
  void Follow(const DbfFile* rows);
  // The order is built again from the rows at the next use.
  void Invalidate() { built_ = false; }

  size_t size() const override { Ready(); return order_.size(); }
  const char* KeyAt(size_t position) const override { Ready(); return KeyOf(order_[position]); }
  uint32_t RecnoAt(size_t position) const override { Ready(); return order_[position]; }

  // Position of a record in the order, kNone when the tag leaves it out.
  size_t Find(uint32_t recno) const;
  // First position whose key, cut to `length` bytes, is not below `value`.
  size_t LowerBound(const char* value, size_t length) const;
  // First position whose key, cut to `length` bytes, is above `value`.
  size_t UpperBound(const char* value, size_t length) const;
  // Where a row with `key` and `recno` stands or would stand.
  size_t Position(const char* key, uint32_t recno) const;
  // Whether a record other than `recno` holds `key`.
  bool HoldsKey(const char* key, uint32_t recno) const;

  void Insert(uint32_t recno, const char* key);
  void Remove(uint32_t recno);

 private:
  TagIndex(TagDef def, std::unique_ptr<Expression> key, std::unique_ptr<Expression> filter);

  const char* KeyOf(uint32_t recno) const { return keys_.data() + size_t(recno - 1) * def_.key_length; }
  void Reserve(uint32_t recno);
  void Ready() const {
    if (!built_) Build();
  }
  // Puts every row that passes the filter in order. For a unique tag a key
  // held by several rows is kept for the first of them.
  void Build() const;

  TagDef def_;
  std::unique_ptr<Expression> key_;
  std::unique_ptr<Expression> filter_;
  const DbfFile* rows_ = nullptr;
  // The order is a cache of the rows until the first change: built on
  // demand, also from const readers.
  mutable bool built_ = true;
  mutable std::vector<char, BulkAllocator<char>> keys_;  // by record number: the key the order holds
  mutable std::vector<uint8_t> present_;  // by record number: whether the order holds it
  mutable std::vector<uint32_t> order_;   // record numbers in key order
};

}  // namespace c4
