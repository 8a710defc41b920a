#include "platform/c4/memo_file.h"

#include <algorithm>

#include "platform/c4/byte_order.h"
#include "platform/c4/c4dll.h"

namespace c4 {

namespace {

constexpr uint32_t kBlockPrefix = 8;
constexpr uint32_t kTextBlock = 1;
constexpr size_t kFirstRead = 512;

uint64_t BlocksFor(uint64_t bytes, uint32_t block_size) {
  return (bytes + block_size - 1) / block_size;
}

}  // namespace

bool MemoFile::Open(const std::string& path, bool writable, Error* err) {
  if (!file_.Open(path, writable, err) || !file_.Size(&size_, err)) return false;
  if (size_ < kMemoHeaderSize) return err->Fail(e4data, path + " is too short to be a memo file");
  unsigned char header[8];
  if (!file_.ReadAt(0, header, sizeof header, err)) return false;
  next_free_ = LoadBe32(header);
  block_size_ = LoadBe16(header + 6);
  if (block_size_ == 0) return err->Fail(e4data, path + ": the memo block size is 0");
  return true;
}

bool MemoFile::Create(const std::string& path, uint32_t block_size, bool replace, Error* err) {
  if (block_size == 0 || block_size > 0xFFFF) {
    return err->Fail(e4create, "memo block size " + std::to_string(block_size) + " is not valid");
  }
  block_size_ = block_size;
  next_free_ = static_cast<uint32_t>(BlocksFor(kMemoHeaderSize, block_size));
  size_ = uint64_t(next_free_) * block_size;
  std::string header(size_, '\0');
  StoreBe32(Bytes(&header[0]), next_free_);
  StoreBe16(Bytes(&header[0]) + 6, block_size_);
  return file_.Create(path, replace, err) && file_.WriteAt(0, header.data(), header.size(), err);
}

bool MemoFile::BlockInFile(uint32_t block) const {
  uint64_t offset = uint64_t(block) * block_size_;
  return offset >= kMemoHeaderSize && offset + kBlockPrefix <= size_;
}

bool MemoFile::Read(uint32_t block, std::string* text, Error* err) const {
  if (!BlockInFile(block)) {
    return err->Fail(e4data, path() + ": memo block " + std::to_string(block) +
                                 " lies outside the file");
  }
  uint64_t offset = uint64_t(block) * block_size_;
  // One read brings the prefix with a text of the usual length; only a
  // longer text needs a second.
  char first[kFirstRead];
  const size_t first_size = static_cast<size_t>(std::min<uint64_t>(kFirstRead, size_ - offset));
  if (!file_.ReadAt(offset, first, first_size, err)) return false;
  uint32_t length = LoadBe32(Bytes(first) + 4);
  if (length > size_ - offset - kBlockPrefix) {
    return err->Fail(e4data, path() + ": the memo in block " + std::to_string(block) +
                                 " runs past the end of the file");
  }
  const size_t held = std::min<size_t>(length, first_size - kBlockPrefix);
  text->assign(first + kBlockPrefix, held);
  if (held == length) return true;
  text->resize(length);
  return file_.ReadAt(offset + kBlockPrefix + held, &(*text)[held], length - held, err);
}

bool MemoFile::Append(const char* text, size_t length, uint32_t* block, Error* err) {
  if (length > 0xFFFFFFFFu - kBlockPrefix) return err->Fail(e4write, "memo text is too long");
  // The header may lag behind the file after an interrupted write: start
  // past whatever the file holds so that no memo is ever written over. A
  // header that names a block past the end belongs to a damaged file (cut
  // short, or a lying header that would grow it by gigabytes of hole).
  uint64_t end = BlocksFor(size_, block_size_);
  if (next_free_ > end) {
    return err->Fail(e4data, path() + ": the next free block " + std::to_string(next_free_) +
                                 " lies past the end of the file");
  }
  uint64_t first = end;
  uint64_t blocks = BlocksFor(kBlockPrefix + length, block_size_);
  if (first + blocks > 0xFFFFFFFFu) return err->Fail(e4write, path() + " is full");
  std::string bytes(blocks * block_size_, '\0');
  StoreBe32(Bytes(&bytes[0]), kTextBlock);
  StoreBe32(Bytes(&bytes[0]) + 4, static_cast<uint32_t>(length));
  std::copy(text, text + length, bytes.begin() + kBlockPrefix);
  if (!file_.WriteAt(first * block_size_, bytes.data(), bytes.size(), err)) return false;
  size_ = std::max(size_, (first + blocks) * block_size_);
  unsigned char next[4];
  StoreBe32(next, static_cast<uint32_t>(first + blocks));
  if (!file_.WriteAt(0, next, sizeof next, err)) return false;
  next_free_ = static_cast<uint32_t>(first + blocks);
  *block = static_cast<uint32_t>(first);
  return true;
}

bool DecodeMemoPointer(const char* raw, uint32_t width, uint32_t* block) {
  if (width == 4) {
    *block = LoadLe32(Bytes(raw));
    return true;
  }
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i) {
    if (raw[i] >= '0' && raw[i] <= '9') {
      value = value * 10 + (raw[i] - '0');
      if (value > 0xFFFFFFFFu) return false;
    } else if (raw[i] != ' ' && raw[i] != '\0') {
      return false;
    }
  }
  *block = static_cast<uint32_t>(value);
  return true;
}

void EncodeMemoPointer(uint32_t block, uint32_t width, char* raw) {
  if (width == 4) {
    StoreLe32(Bytes(raw), block);
    return;
  }
  std::fill(raw, raw + width, ' ');
  for (uint32_t i = width; block != 0 && i > 0; --i, block /= 10) {
    raw[i - 1] = static_cast<char>('0' + block % 10);
  }
}

}  // namespace c4
