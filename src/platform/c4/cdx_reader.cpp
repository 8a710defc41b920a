#include "platform/c4/cdx_reader.h"

#include <cstring>
#include <map>

#include "platform/c4/byte_order.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/cdx_format.h"
#include "platform/c4/raw_file.h"

namespace c4 {

namespace {

// Deeper trees than this would need more keys than a file of 4 GB holds.
constexpr int kMaxDepth = 32;

using KeyVector = std::vector<std::pair<std::string, uint32_t>>;

// A damaged leaf may name bit counts that shift a whole word away.
uint64_t ShiftDown(uint64_t value, uint32_t bits) { return bits >= 64 ? 0 : value >> bits; }

// The bytes of an index file: whole in memory, or read a node at a time
// when only the directory and the tag headers are wanted.
class CdxBytes {
 public:
  virtual ~CdxBytes() = default;
  virtual uint64_t size() const = 0;
  // `length` bytes at `offset`, which the caller checked against size();
  // they stay valid as long as the source. Null, with the error set, when
  // they cannot be read.
  virtual const unsigned char* At(uint64_t offset, size_t length) = 0;
};

class BytesInMemory : public CdxBytes {
 public:
  explicit BytesInMemory(const std::string& bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  const unsigned char* At(uint64_t offset, size_t) override { return Bytes(bytes_.data()) + offset; }

 private:
  const std::string& bytes_;
};

class BytesInFile : public CdxBytes {
 public:
  BytesInFile(const RawFile& file, uint64_t size, Error* err) : file_(file), size_(size), err_(err) {}
  uint64_t size() const override { return size_; }
  const unsigned char* At(uint64_t offset, size_t length) override {
    std::string& piece = pieces_[{offset, length}];
    if (piece.empty()) {
      piece.resize(length);
      if (!file_.ReadAt(offset, &piece[0], length, err_)) {
        piece.clear();
        return nullptr;
      }
    }
    return Bytes(piece.data());
  }

 private:
  const RawFile& file_;
  uint64_t size_;
  Error* err_;
  std::map<std::pair<uint64_t, size_t>, std::string> pieces_;
};

class TreeWalker {
 public:
  TreeWalker(CdxBytes& bytes, const std::string& path, uint32_t key_length, Error* err)
      : bytes_(bytes), path_(path), key_length_(key_length), err_(err) {}

  bool Walk(uint32_t node, int depth, KeyVector* keys) {
    if (depth > kMaxDepth) return Bad("the tree is too deep (a loop?)");
    if (!NodeInFile(node)) return Bad("a node lies outside the file");
    // Every node can be reached once; more visits mean the links loop.
    if (++visits_ > bytes_.size() / kCdxNodeSize) return Bad("the tree's links loop");
    const unsigned char* n = bytes_.At(node, kCdxNodeSize);
    if (n == nullptr) return false;
    uint32_t attributes = LoadLe16(n);
    uint32_t count = LoadLe16(n + kNodeCount);
    if (attributes & kNodeLeaf) return ReadLeaf(n, count, keys);
    if (count * (key_length_ + 8) > kCdxNodeSize - kInteriorEntries) {
      return Bad("an interior node holds more entries than fit");
    }
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* entry = n + kInteriorEntries + i * (key_length_ + 8);
      if (!Walk(LoadBe32(entry + key_length_ + 4), depth + 1, keys)) return false;
    }
    return true;
  }

  bool NodeInFile(uint32_t node) const {
    return node % kCdxNodeSize == 0 && node >= kCdxNodeSize &&
           uint64_t(node) + kCdxNodeSize <= bytes_.size();
  }

 private:
  bool Bad(const std::string& what) { return err_->Fail(e4index, path_ + ": " + what); }

  bool ReadLeaf(const unsigned char* n, uint32_t count, KeyVector* keys) {
    uint32_t rec_bits = n[kLeafRecBits], dup_bits = n[kLeafDupBits];
    uint32_t info_bytes = n[kLeafInfoBytes];
    uint64_t rec_mask = LoadLe32(n + kLeafRecMask);
    uint32_t dup_mask = n[kLeafDupMask], trail_mask = n[kLeafTrailMask];
    if (info_bytes == 0 || info_bytes > 8 || rec_bits + dup_bits > 64 ||
        uint64_t(count) * info_bytes > kLeafSpace) {
      return Bad("a leaf node's entry format is not valid");
    }
    uint32_t key_end = kCdxNodeSize;
    std::string previous(key_length_, ' ');
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t info = 0;
      for (uint32_t b = 0; b < info_bytes; ++b) {
        info |= uint64_t(n[kLeafEntries + i * info_bytes + b]) << (8 * b);
      }
      uint32_t recno = static_cast<uint32_t>(info & rec_mask);
      uint32_t dup = static_cast<uint32_t>(ShiftDown(info, rec_bits) & dup_mask);
      uint32_t trail = static_cast<uint32_t>(ShiftDown(info, rec_bits + dup_bits) & trail_mask);
      if (dup + trail > key_length_) return Bad("a leaf key's counts exceed the key length");
      uint32_t stored = key_length_ - dup - trail;
      if (key_end < kLeafEntries + count * info_bytes + stored) {
        return Bad("a leaf node's keys overlap its entries");
      }
      key_end -= stored;
      std::string key = previous.substr(0, dup);
      key.append(reinterpret_cast<const char*>(n) + key_end, stored);
      key.append(trail, ' ');
      keys->emplace_back(key, recno);
      previous = key;
    }
    return true;
  }

  CdxBytes& bytes_;
  const std::string& path_;
  uint32_t key_length_;
  Error* err_;
  size_t visits_ = 0;
};

std::string TrimName(const std::string& key) {
  size_t end = key.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : key.substr(0, end + 1);
}

bool ReadTagHeader(CdxBytes& bytes, const std::string& path, CdxTagInfo* tag, Error* err) {
  const std::string where = path + ": tag " + tag->def.name;
  uint32_t at = tag->header_offset;
  if (at % kCdxNodeSize != 0 || uint64_t(at) + kCdxHeaderSize > bytes.size()) {
    return err->Fail(e4index, where + ": its header lies outside the file");
  }
  const unsigned char* h = bytes.At(at, kCdxHeaderSize);
  if (h == nullptr) return false;
  tag->root = LoadLe32(h + kHdrRoot);
  tag->def.key_length = LoadLe16(h + kHdrKeyLength);
  uint8_t options = h[kHdrOptions];
  if (!(options & kOptCompact)) return err->Fail(e4index, where + " is not a compact index");
  if (LoadLe16(h + kHdrOrder) != 0) {
    return err->Fail(e4index, where + " is descending, which is not supported");
  }
  if (tag->def.key_length == 0 || tag->def.key_length > 240) {
    return err->Fail(e4index, where + ": key length " + std::to_string(tag->def.key_length) +
                                  " is not valid");
  }
  const char* pool = reinterpret_cast<const char*>(h + kCdxPoolOffset);
  size_t key_size = strnlen(pool, kCdxPoolSize);
  if (key_size == 0 || key_size >= kCdxPoolSize) {
    return err->Fail(e4index, where + ": its key expression is missing or not terminated");
  }
  size_t filter_size = strnlen(pool + key_size + 1, kCdxPoolSize - key_size - 1);
  if (key_size + 1 + filter_size >= kCdxPoolSize) {
    return err->Fail(e4index, where + ": its filter expression is not terminated");
  }
  tag->def.expression.assign(pool, key_size);
  tag->def.filter.assign(pool + key_size + 1, filter_size);
  if ((options & kOptFor) && tag->def.filter.empty()) {
    return err->Fail(e4index, where + " announces a filter but holds none");
  }
  tag->def.unique = (options & (kOptUnique | kOptCandidate)) ? r4unique : 0;
  TreeWalker check(bytes, path, tag->def.key_length, err);
  if (!check.NodeInFile(tag->root)) {
    return err->Fail(e4index, where + ": its root node lies outside the file");
  }
  return true;
}

bool ReadTags(CdxBytes& bytes, const std::string& path, std::vector<CdxTagInfo>* tags, Error* err) {
  tags->clear();
  if (bytes.size() < kCdxHeaderSize + kCdxNodeSize) {
    return err->Fail(e4index, path + " is too short to be a compound index");
  }
  const unsigned char* h = bytes.At(0, kCdxHeaderSize);
  if (h == nullptr) return false;
  if ((h[kHdrOptions] & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound) ||
      LoadLe16(h + kHdrKeyLength) != kCdxTagNameLength) {
    return err->Fail(e4index, path + " is not a compound compact index");
  }
  KeyVector directory;
  TreeWalker walker(bytes, path, kCdxTagNameLength, err);
  if (!walker.Walk(LoadLe32(h + kHdrRoot), 0, &directory)) return false;
  for (const auto& entry : directory) {
    CdxTagInfo tag;
    tag.def.name = TrimName(entry.first);
    tag.header_offset = entry.second;
    if (tag.def.name.empty()) return err->Fail(e4index, path + ": a tag has no name");
    for (const CdxTagInfo& seen : *tags) {
      if (seen.def.name == tag.def.name) {
        return err->Fail(e4index, path + ": tag " + tag.def.name + " appears twice");
      }
    }
    if (!ReadTagHeader(bytes, path, &tag, err)) return false;
    tags->push_back(tag);
  }
  return true;
}

}  // namespace

bool ReadCdxTags(const std::string& bytes, const std::string& path, std::vector<CdxTagInfo>* tags,
                 Error* err) {
  BytesInMemory source(bytes);
  return ReadTags(source, path, tags, err);
}

bool ReadCdxTagsFromFile(const std::string& path, std::vector<CdxTagInfo>* tags, Error* err) {
  RawFile file;
  uint64_t size = 0;
  if (!file.Open(path, false, err) || !file.Size(&size, err)) return false;
  BytesInFile source(file, size, err);
  return ReadTags(source, path, tags, err);
}

bool ReadCdxKeys(const std::string& bytes, const std::string& path, const CdxTagInfo& tag,
                 KeyVector* keys, Error* err) {
  keys->clear();
  BytesInMemory source(bytes);
  TreeWalker walker(source, path, tag.def.key_length, err);
  return walker.Walk(tag.root, 0, keys);
}

}  // namespace c4
