#include "platform/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

constexpr uint32_t kUtf8 = 65001;
constexpr uint32_t kCp1252 = 1252;
constexpr wchar_t kReplacement = 0xFFFD;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// ---- UTF-8 --------------------------------------------------------------

// Decodes UTF-8, replacing each maximal invalid subsequence by one U+FFFD
// (the Unicode recommendation that Windows follows).
void DecodeUtf8(const unsigned char* s, size_t n, std::wstring* out) {
  out->reserve(out->size() + n);
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      size_t end = i + 1;
      while (end < n && s[end] < 0x80) ++end;
      out->append(s + i, s + end);
      i = end;
      continue;
    }
    int extra;
    uint32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
      out->push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      const unsigned char min = k == 0 ? lo : 0x80;
      const unsigned char max = k == 0 ? hi : 0xBF;
      if (j >= n || s[j] < min || s[j] > max) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
    }
    out->push_back(ok ? static_cast<wchar_t>(cp) : kReplacement);
    i = j;  // past the valid prefix of a broken sequence
  }
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads the code point at text[i], joining a UTF-16 surrogate pair that was
// stored as two elements. Sets `used` to the number of elements consumed.
// Lone surrogates and values beyond U+10FFFF come back as U+FFFD.
uint32_t NextCodePoint(const wchar_t* text, size_t size, size_t i, size_t* used) {
  const uint32_t c = static_cast<uint32_t>(text[i]);
  *used = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size) {
    const uint32_t low = static_cast<uint32_t>(text[i + 1]);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *used = 2;
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return (IsSurrogate(c) || c > kMaxCodePoint) ? kReplacement : c;
}

void EncodeUtf8(const wchar_t* text, size_t size, std::string* out) {
  // Paths and log values are nearly always ASCII: copied a run at a time,
  // they cost no per-character append.
  size_t ascii = 0;
  while (ascii < size && static_cast<uint32_t>(text[ascii]) < 0x80) ++ascii;
  const size_t start = out->size();
  out->resize(start + ascii);
  std::copy(text, text + ascii, out->begin() + static_cast<std::ptrdiff_t>(start));
  if (ascii == size) return;
  out->reserve(out->size() + (size - ascii));
  for (size_t i = ascii, used = 0; i < size; i += used) AppendUtf8(NextCodePoint(text, size, i, &used), out);
}

// ---- Code page 1252 -----------------------------------------------------

// 0x80..0x9F; the five bytes Windows leaves undefined map to the C1
// controls of the same value, as MultiByteToWideChar does.
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void DecodeCp1252(const unsigned char* s, size_t n, std::wstring* out) {
  out->reserve(out->size() + n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = s[i];
    out->push_back(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : static_cast<wchar_t>(c));
  }
}

char EncodeCp1252Char(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int k = 0; k < 32; ++k) {
    if (static_cast<uint32_t>(kCp1252High[k]) == cp) return static_cast<char>(0x80 + k);
  }
  return '?';
}

void EncodeCp1252(const wchar_t* text, size_t size, std::string* out) {
  out->reserve(out->size() + size);
  for (size_t i = 0, used = 0; i < size; i += used) out->push_back(EncodeCp1252Char(NextCodePoint(text, size, i, &used)));
}

// ---- Other code pages through iconv ------------------------------------

std::string IconvName(uint32_t code_page) {
  if (code_page == 54936) return "GB18030";
  return "CP" + std::to_string(code_page);
}

bool IsSingleByte125x(uint32_t code_page) { return code_page >= 1250 && code_page <= 1258; }

class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// glibc's "WCHAR_T" is the platform's wchar_t, which is UTF-32 here.
constexpr const char* kWide = "WCHAR_T";

bool DecodeWithIconv(uint32_t code_page, const char* bytes, size_t size, std::wstring* out) {
  Iconv cd(kWide, IconvName(code_page));
  if (!cd.ok()) return false;
  char* in = const_cast<char*>(bytes);
  size_t in_left = size;
  wchar_t buffer[256];
  while (in_left > 0) {
    char* dst = reinterpret_cast<char*>(buffer);
    size_t dst_left = sizeof(buffer);
    const size_t rc = iconv(cd.get(), &in, &in_left, &dst, &dst_left);
    out->append(buffer, (sizeof(buffer) - dst_left) / sizeof(wchar_t));
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // An invalid or truncated sequence: replace one byte and go on.
    const unsigned char bad = static_cast<unsigned char>(*in);
    out->push_back(IsSingleByte125x(code_page) ? static_cast<wchar_t>(bad) : kReplacement);
    ++in;
    --in_left;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

bool EncodeWithIconv(uint32_t code_page, const wchar_t* text, size_t size, std::string* out) {
  Iconv cd(IconvName(code_page), kWide);
  if (!cd.ok()) return false;
  char buffer[16];
  for (size_t i = 0, used = 0; i < size; i += used) {
    wchar_t one = static_cast<wchar_t>(NextCodePoint(text, size, i, &used));
    char* in = reinterpret_cast<char*>(&one);
    size_t in_left = sizeof(one);
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    if (iconv(cd.get(), &in, &in_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
      out->push_back('?');
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    out->append(buffer, sizeof(buffer) - dst_left);
  }
  // Flush any shift state (stateful encodings only).
  char* dst = buffer;
  size_t dst_left = sizeof(buffer);
  iconv(cd.get(), nullptr, nullptr, &dst, &dst_left);
  out->append(buffer, sizeof(buffer) - dst_left);
  return true;
}

uint32_t Resolve(uint32_t code_page) { return code_page == 0 ? AnsiCodePage() : code_page; }

}  // namespace

uint32_t AnsiCodePage() {
  const char* value = std::getenv("WINHOST_ACP");
  if (value == nullptr || *value == '\0') return kCp1252;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(value, &end, 10);
  return (*end == '\0' && parsed > 0 && parsed <= 0xFFFFFFFFul) ? static_cast<uint32_t>(parsed) : kCp1252;
}

bool DecodeCodePage(uint32_t code_page, const char* bytes, size_t size, std::wstring* out) {
  code_page = Resolve(code_page);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  if (code_page == kUtf8) return DecodeUtf8(s, size, out), true;
  if (code_page == kCp1252) return DecodeCp1252(s, size, out), true;
  return DecodeWithIconv(code_page, bytes, size, out);
}

bool EncodeCodePage(uint32_t code_page, const wchar_t* text, size_t size, std::string* out) {
  code_page = Resolve(code_page);
  if (code_page == kUtf8) return EncodeUtf8(text, size, out), true;
  if (code_page == kCp1252) return EncodeCp1252(text, size, out), true;
  return EncodeWithIconv(code_page, text, size, out);
}

}  // namespace platform
