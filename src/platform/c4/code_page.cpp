#include "platform/c4/code_page.h"

namespace c4 {

namespace {

struct MarkEntry {
  unsigned char mark;
  int code_page;
};

// Marks as FoxPro writes them; the dBASE marks for the East Asian code
// pages come last so that a code page maps back to its FoxPro mark.
constexpr MarkEntry kMarks[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x64, 852},  {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},  {0x6B, 857},
    {0x78, 950},   {0x79, 949},   {0x7A, 936},   {0x7B, 932},   {0x7C, 874},  {0x7D, 1255},
    {0x7E, 1256},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},
    {0xCA, 1254},  {0xCB, 1253},  {0x13, 932},   {0x4D, 936},   {0x4E, 949},  {0x4F, 950},
};

struct LeadRange {
  unsigned char first;
  unsigned char last;
};

struct DoubleByteCodePage {
  int code_page;
  LeadRange ranges[2];
};

// Lead-byte ranges: Shift-JIS has two, GBK, UHC and Big5 one each.
constexpr DoubleByteCodePage kDoubleByte[] = {
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, {{0x81, 0xFE}, {0, 0}}},
    {949, {{0x81, 0xFE}, {0, 0}}},
    {950, {{0x81, 0xFE}, {0, 0}}},
};

}  // namespace

int CodePageFromMark(unsigned char mark) {
  for (const MarkEntry& e : kMarks) {
    if (e.mark == mark) return e.code_page;
  }
  return 0;
}

unsigned char MarkFromCodePage(int code_page) {
  for (const MarkEntry& e : kMarks) {
    if (e.code_page == code_page) return e.mark;
  }
  return 0;
}

bool IsLeadByte(int code_page, unsigned char byte) {
  for (const DoubleByteCodePage& cp : kDoubleByte) {
    if (cp.code_page != code_page) continue;
    for (const LeadRange& r : cp.ranges) {
      if (r.first != 0 && byte >= r.first && byte <= r.last) return true;
    }
    return false;
  }
  return false;
}

size_t FitToWidth(const char* text, size_t length, size_t width, int code_page) {
  if (length <= width) return length;
  size_t i = 0;
  while (i < width) {
    size_t step = IsLeadByte(code_page, static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + step > width) break;
    i += step;
  }
  return i;
}

void UpperAscii(char* text, size_t length, int code_page) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(code_page, c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
}

}  // namespace c4
