#include "tabulix/base64_args.h"

namespace tabulix {

namespace {

int Position(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void EmitGroup(const int (&group)[4], size_t bytes, std::string* out) {
  const unsigned char b[3] = {
      static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)),
      static_cast<unsigned char>(((group[1] & 0x0F) << 4) | (group[2] >> 2)),
      static_cast<unsigned char>(((group[2] & 0x03) << 6) | group[3])};
  out->append(reinterpret_cast<const char*>(b), bytes);
}

}  // namespace

std::string Base64DecodeArgs(const std::string& encoded) {
  std::string out;
  int group[4] = {0, 0, 0, 0};
  size_t filled = 0;
  for (char c : encoded) {
    const int position = Position(c);
    if (position < 0) break;
    group[filled++] = position;
    if (filled == 4) {
      EmitGroup(group, 3, &out);
      filled = 0;
    }
  }
  if (filled >= 2) {
    for (size_t i = filled; i < 4; ++i) group[i] = 0;
    EmitGroup(group, filled - 1, &out);
  }
  return out.substr(0, out.find('\0'));
}

}  // namespace tabulix
