#pragma once

// Fixed numbers of the compound compact index (".CDX") as FoxPro writes
// it: 512-byte nodes, 1024-byte headers (512 bytes of fields, then the
// expression pool), and a tag directory that is itself a compact index
// whose keys are the tag names and whose values are the tags' header
// offsets. Header fields are little-endian; interior entries carry their
// record number and child offset big-endian.

#include <cstdint>

namespace c4 {

constexpr uint32_t kCdxNodeSize = 512;
constexpr uint32_t kCdxHeaderSize = 1024;
constexpr uint32_t kCdxPoolOffset = 512;
constexpr uint32_t kCdxPoolSize = 512;
constexpr uint32_t kCdxTagNameLength = 10;

// Header fields.
constexpr uint32_t kHdrRoot = 0;
constexpr uint32_t kHdrFreeList = 4;
constexpr uint32_t kHdrKeyLength = 12;
constexpr uint32_t kHdrOptions = 14;
constexpr uint32_t kHdrSignature = 15;
constexpr uint32_t kHdrOrder = 502;
constexpr uint32_t kHdrForStart = 504;
constexpr uint32_t kHdrForLength = 506;
constexpr uint32_t kHdrKeyPoolLength = 510;

// Header options.
constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptCandidate = 0x04;  // Visual FoxPro's unique candidate keys
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptDirectory = 0x80;
constexpr uint8_t kTagOptions = kOptCompact | kOptCompound;
constexpr uint8_t kDirectoryOptions = kOptCompact | kOptCompound | kOptDirectory;

// Node attributes.
constexpr uint16_t kNodeRoot = 0x01;
constexpr uint16_t kNodeLeaf = 0x02;

// Node layout.
constexpr uint32_t kNodeCount = 2;
constexpr uint32_t kNodeLeft = 4;
constexpr uint32_t kNodeRight = 8;
constexpr uint32_t kInteriorEntries = 12;
constexpr uint32_t kLeafFree = 12;
constexpr uint32_t kLeafRecMask = 14;
constexpr uint32_t kLeafDupMask = 18;
constexpr uint32_t kLeafTrailMask = 19;
constexpr uint32_t kLeafRecBits = 20;
constexpr uint32_t kLeafDupBits = 21;
constexpr uint32_t kLeafTrailBits = 22;
constexpr uint32_t kLeafInfoBytes = 23;
constexpr uint32_t kLeafEntries = 24;
constexpr uint32_t kLeafSpace = kCdxNodeSize - kLeafEntries;

constexpr uint32_t kNoNode = 0xFFFFFFFFu;

}  // namespace c4
