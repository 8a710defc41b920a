#pragma once

// A memo file (".FPT"): a 512-byte header with the next free block (big-
// endian) and the block size, then blocks that each begin with a big-endian
// type and length. New text always goes to fresh blocks at the end; a block
// is never written over, so a record that still points at an old block
// keeps a whole memo.

#include <cstdint>
#include <string>

#include "platform/c4/error.h"
#include "platform/c4/raw_file.h"

namespace c4 {

constexpr uint32_t kMemoHeaderSize = 512;

class MemoFile {
 public:
  bool Open(const std::string& path, bool writable, Error* err);
  bool Create(const std::string& path, uint32_t block_size, bool replace, Error* err);
  void Close() { file_.Close(); }

  bool is_open() const { return file_.is_open(); }
  uint32_t block_size() const { return block_size_; }
  const std::string& path() const { return file_.path(); }

  // Whether a memo can begin at `block`: after the header, with its type and
  // length inside the file.
  bool BlockInFile(uint32_t block) const;
  bool Read(uint32_t block, std::string* text, Error* err) const;
  // Writes `text` to fresh blocks at the end, then the header's next free
  // block; gives the first block.
  bool Append(const char* text, size_t length, uint32_t* block, Error* err);

 private:
  RawFile file_;
  uint32_t block_size_ = 64;
  uint32_t next_free_ = 0;
  uint64_t size_ = 0;
};

// A record's memo pointer: ten digits right-aligned (blank for no memo) in
// FoxPro 2.x tables, a little-endian number in four-byte fields. False
// when the field holds something else.
bool DecodeMemoPointer(const char* raw, uint32_t width, uint32_t* block);
void EncodeMemoPointer(uint32_t block, uint32_t width, char* raw);

}  // namespace c4
