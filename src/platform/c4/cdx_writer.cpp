#include "platform/c4/cdx_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/c4/byte_order.h"
#include "platform/c4/cdx_format.h"

namespace c4 {

namespace {

// The smallest number of bits that holds every value up to `value`.
uint32_t BitsFor(uint64_t value) {
  uint32_t bits = 0;
  while (bits < 64 && (uint64_t(1) << bits) <= value) ++bits;
  return bits;
}

// How a leaf packs each entry's record number, duplicate count (bytes
// shared with the previous key) and trailing count (blanks cut from the
// end) into a few bytes: record number in the low bits, then the others.
struct LeafFormat {
  uint32_t rec_bits;
  uint32_t dup_bits;
  uint32_t trail_bits;
  uint32_t bytes;
};

LeafFormat FormatFor(uint32_t max_value, uint32_t key_length) {
  LeafFormat f;
  f.dup_bits = f.trail_bits = BitsFor(key_length);
  uint32_t rec_bits = std::max<uint32_t>(1, BitsFor(max_value));
  f.bytes = (rec_bits + f.dup_bits + f.trail_bits + 7) / 8;
  // The record number takes every bit the others leave, as FoxPro does,
  // but its mask field holds 32 bits at most.
  f.rec_bits = std::min<uint32_t>(32, f.bytes * 8 - f.dup_bits - f.trail_bits);
  return f;
}

uint64_t Mask(uint32_t bits) { return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1; }

struct Node {
  std::string bytes = std::string(kCdxNodeSize, '\0');
  std::string last_key;
  uint32_t last_value = 0;
  uint32_t last_stored = 0;  // bytes of last_key before its trailing blanks

  unsigned char* at(uint32_t offset) { return Bytes(&bytes[0]) + offset; }
};

Node NewLeaf(const LeafFormat& f) {
  Node node;
  StoreLe16(node.at(0), kNodeLeaf);
  StoreLe16(node.at(kLeafFree), kLeafSpace);
  StoreLe32(node.at(kLeafRecMask), static_cast<uint32_t>(Mask(f.rec_bits)));
  *node.at(kLeafDupMask) = static_cast<unsigned char>(Mask(f.dup_bits));
  *node.at(kLeafTrailMask) = static_cast<unsigned char>(Mask(f.trail_bits));
  *node.at(kLeafRecBits) = static_cast<unsigned char>(f.rec_bits);
  *node.at(kLeafDupBits) = static_cast<unsigned char>(f.dup_bits);
  *node.at(kLeafTrailBits) = static_cast<unsigned char>(f.trail_bits);
  *node.at(kLeafInfoBytes) = static_cast<unsigned char>(f.bytes);
  return node;
}

uint32_t TrailingBlanks(const char* key, uint32_t length) {
  uint32_t n = 0;
  while (n < length && key[length - 1 - n] == ' ') ++n;
  return n;
}

uint32_t SharedPrefix(const std::string& a, const char* b, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && n < a.size() && a[n] == b[n]) ++n;
  return n;
}

std::vector<Node> PackLeaves(const KeyList& keys, uint32_t key_length) {
  uint32_t max_value = 1;
  for (size_t i = 0; i < keys.size(); ++i) max_value = std::max(max_value, keys.RecnoAt(i));
  const LeafFormat f = FormatFor(max_value, key_length);

  std::vector<Node> leaves(1, NewLeaf(f));
  uint32_t count = 0, free = kLeafSpace, key_end = kCdxNodeSize;
  for (size_t i = 0; i < keys.size(); ++i) {
    const char* key = keys.KeyAt(i);
    uint32_t trail = TrailingBlanks(key, key_length);
    Node* node = &leaves.back();
    // A key shares bytes only with what the previous key stores: its
    // trailing blanks are not stored, and readers rebuild them differently
    // (some as blanks, some as NULs).
    uint32_t limit = std::min(key_length - trail, node->last_stored);
    uint32_t dup = count == 0 ? 0 : SharedPrefix(node->last_key, key, limit);
    if (f.bytes + key_length - dup - trail > free) {
      leaves.push_back(NewLeaf(f));
      node = &leaves.back();
      count = 0;
      free = kLeafSpace;
      key_end = kCdxNodeSize;
      dup = 0;
    }
    uint32_t stored = key_length - dup - trail;
    uint64_t info = keys.RecnoAt(i) | (uint64_t(dup) << f.rec_bits) |
                    (uint64_t(trail) << (f.rec_bits + f.dup_bits));
    unsigned char* entry = node->at(kLeafEntries + count * f.bytes);
    for (uint32_t b = 0; b < f.bytes; ++b) entry[b] = static_cast<unsigned char>(info >> (8 * b));
    key_end -= stored;
    std::memcpy(node->at(key_end), key + dup, stored);
    free -= f.bytes + stored;
    ++count;
    StoreLe16(node->at(kNodeCount), count);
    StoreLe16(node->at(kLeafFree), free);
    node->last_key.assign(key, key_length);
    node->last_value = keys.RecnoAt(i);
    node->last_stored = key_length - trail;
  }
  return leaves;
}

std::vector<Node> PackInterior(const std::vector<Node>& children, uint32_t first_offset,
                               uint32_t key_length) {
  const uint32_t per_node = (kCdxNodeSize - kInteriorEntries) / (key_length + 8);
  std::vector<Node> nodes;
  for (size_t i = 0; i < children.size(); ++i) {
    if (i % per_node == 0) nodes.emplace_back();
    Node& node = nodes.back();
    uint32_t slot = static_cast<uint32_t>(i % per_node);
    unsigned char* entry = node.at(kInteriorEntries + slot * (key_length + 8));
    std::memcpy(entry, children[i].last_key.data(), key_length);
    StoreBe32(entry + key_length, children[i].last_value);
    StoreBe32(entry + key_length + 4, first_offset + static_cast<uint32_t>(i) * kCdxNodeSize);
    StoreLe16(node.at(kNodeCount), slot + 1);
    node.last_key = children[i].last_key;
    node.last_value = children[i].last_value;
  }
  return nodes;
}

// Appends one B-tree at the end of `out`, level by level from the leaves
// up, each level's nodes linked left and right; gives the root's offset.
uint32_t AppendTree(const KeyList& keys, uint32_t key_length, std::string* out) {
  std::vector<Node> level = PackLeaves(keys, key_length);
  for (;;) {
    uint32_t offset = static_cast<uint32_t>(out->size());
    for (size_t i = 0; i < level.size(); ++i) {
      uint32_t left = i == 0 ? kNoNode : offset + static_cast<uint32_t>(i - 1) * kCdxNodeSize;
      uint32_t right = i + 1 == level.size() ? kNoNode
                                             : offset + static_cast<uint32_t>(i + 1) * kCdxNodeSize;
      StoreLe32(level[i].at(kNodeLeft), left);
      StoreLe32(level[i].at(kNodeRight), right);
    }
    bool is_root = level.size() == 1;
    if (is_root) StoreLe16(level[0].at(0), LoadLe16(level[0].at(0)) | kNodeRoot);
    for (const Node& node : level) out->append(node.bytes);
    if (is_root) return offset;
    level = PackInterior(level, offset, key_length);
  }
}

void StoreHeader(std::string* out, uint32_t at, uint32_t root, uint32_t key_length,
                 uint8_t options, const std::string& key, const std::string& filter) {
  unsigned char* h = Bytes(&(*out)[0]) + at;
  StoreLe32(h + kHdrRoot, root);
  StoreLe32(h + kHdrFreeList, 0);
  StoreLe16(h + kHdrKeyLength, key_length);
  h[kHdrOptions] = options;
  h[kHdrSignature] = 1;
  StoreLe16(h + kHdrForStart, static_cast<uint32_t>(key.size() + 1));
  StoreLe16(h + kHdrForLength, static_cast<uint32_t>(filter.size() + 1));
  StoreLe16(h + kHdrKeyPoolLength, static_cast<uint32_t>(key.size() + 1));
  std::memcpy(h + kCdxPoolOffset, key.data(), key.size());
  std::memcpy(h + kCdxPoolOffset + key.size() + 1, filter.data(), filter.size());
}

// The directory's keys: tag names padded to ten bytes, valued by the
// offsets of the tags' headers.
class DirectoryKeys : public KeyList {
 public:
  void Add(const std::string& name, uint32_t offset) {
    std::string key = name;
    key.resize(kCdxTagNameLength, ' ');
    entries_.emplace_back(key, offset);
  }
  void Sort() { std::sort(entries_.begin(), entries_.end()); }
  bool HasTwins() const {
    for (size_t i = 1; i < entries_.size(); ++i) {
      if (entries_[i].first == entries_[i - 1].first) return true;
    }
    return false;
  }
  size_t size() const override { return entries_.size(); }
  const char* KeyAt(size_t i) const override { return entries_[i].first.data(); }
  uint32_t RecnoAt(size_t i) const override { return entries_[i].second; }

 private:
  std::vector<std::pair<std::string, uint32_t>> entries_;
};

}  // namespace

bool BuildCdx(const std::vector<CdxTagImage>& tags, std::string* bytes, Error* err) {
  std::string out(kCdxHeaderSize, '\0');
  DirectoryKeys directory;
  for (const CdxTagImage& tag : tags) {
    const TagDef& def = *tag.def;
    if (def.expression.size() + def.filter.size() + 2 > kCdxPoolSize) {
      return err->Fail(e4index, "tag " + def.name + ": its expressions are too long for an index");
    }
    uint32_t header = static_cast<uint32_t>(out.size());
    out.append(kCdxHeaderSize, '\0');
    uint32_t root = AppendTree(*tag.keys, def.key_length, &out);
    uint8_t options = kTagOptions | (def.unique ? kOptUnique : 0) | (def.filter.empty() ? 0 : kOptFor);
    StoreHeader(&out, header, root, def.key_length, options, def.expression, def.filter);
    directory.Add(def.name, header);
  }
  directory.Sort();
  if (directory.HasTwins()) return err->Fail(e4index, "two tags have the same name");
  uint32_t root = AppendTree(directory, kCdxTagNameLength, &out);
  StoreHeader(&out, 0, root, kCdxTagNameLength, kDirectoryOptions, "", "");
  bytes->swap(out);
  return true;
}

}  // namespace c4
