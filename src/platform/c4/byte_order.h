#pragma once

// The xBase files mix byte orders: DBF and CDX headers are little-endian,
// FPT headers and blocks and the CDX interior entries are big-endian.

#include <cstdint>

namespace c4 {

inline uint32_t LoadLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }

inline uint32_t LoadLe32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint32_t LoadBe16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

inline uint32_t LoadBe32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreLe16(unsigned char* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}

inline void StoreLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

inline void StoreBe16(unsigned char* p, uint32_t v) {
  p[0] = (v >> 8) & 0xFF;
  p[1] = v & 0xFF;
}

inline void StoreBe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * (3 - i))) & 0xFF;
}

inline const unsigned char* Bytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
inline unsigned char* Bytes(char* p) { return reinterpret_cast<unsigned char*>(p); }

}  // namespace c4
