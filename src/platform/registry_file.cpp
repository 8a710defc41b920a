#include "platform/registry_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page.h"

namespace platform {

namespace {

constexpr uint32_t kUtf8CodePage = 65001;
constexpr wchar_t kReplacement = 0xFFFD;
const wchar_t kHeader[] = L"Windows Registry Editor Version 5.00";
const wchar_t kMachineClasses[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes";

wchar_t FoldChar(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring Trim(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWithFolded(const std::wstring& text, size_t pos, const std::wstring& prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldChar(text[pos + i]) != prefix[i]) return false;
  }
  return true;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  c = FoldChar(c);
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Reads 1 to `max_digits` hex digits filling the whole text.
bool ParseHexNumber(const std::wstring& text, size_t max_digits, uint32_t* out) {
  if (text.empty() || text.size() > max_digits) return false;
  uint32_t value = 0;
  for (wchar_t c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  *out = value;
  return true;
}

// ---- UTF-16LE: the registry's own text form and regedit's file form ----

std::wstring DecodeUtf16Le(const uint8_t* bytes, size_t size, bool stop_at_nul) {
  std::wstring out;
  // An odd last byte is read as if the buffer behind it were zero-filled.
  const size_t units = (size + 1) / 2;
  auto unit_at = [&](size_t k) -> uint32_t {
    const uint32_t low = bytes[2 * k];
    const uint32_t high = 2 * k + 1 < size ? bytes[2 * k + 1] : 0;
    return low | (high << 8);
  };
  for (size_t k = 0; k < units; ++k) {
    const uint32_t unit = unit_at(k);
    if (unit == 0 && stop_at_nul) break;
    if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
      const uint32_t next = unit_at(k + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
        ++k;
        continue;
      }
    }
    const bool lone_surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    out.push_back(lone_surrogate ? kReplacement : static_cast<wchar_t>(unit));
  }
  return out;
}

void AppendUtf16Unit(uint32_t unit, std::vector<uint8_t>* out) {
  out->push_back(static_cast<uint8_t>(unit & 0xFF));
  out->push_back(static_cast<uint8_t>(unit >> 8));
}

// The registry stores REG_SZ data with its terminating NUL.
std::vector<uint8_t> EncodeUtf16LeWithNul(const std::wstring& text) {
  std::vector<uint8_t> out;
  out.reserve(2 * (text.size() + 1));
  for (wchar_t c : text) {
    uint32_t cp = static_cast<uint32_t>(c);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendUtf16Unit(0xD800 + (cp >> 10), &out);
      AppendUtf16Unit(0xDC00 + (cp & 0x3FF), &out);
    } else {
      AppendUtf16Unit(cp, &out);
    }
  }
  AppendUtf16Unit(0, &out);
  return out;
}

std::wstring DecodeFileText(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    return DecodeUtf16Le(data + 2, bytes.size() - 2, /*stop_at_nul=*/false);
  }
  size_t skip = 0;
  if (bytes.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) skip = 3;
  std::wstring text;
  DecodeCodePage(kUtf8CodePage, bytes.data() + skip, bytes.size() - skip, &text);
  return text;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// ---- Value lines ----

// Reads a quoted text starting at text[*pos] == '"'; \\ and \" are the
// escapes regedit writes. Leaves *pos after the closing quote.
bool ParseQuoted(const std::wstring& text, size_t* pos, std::wstring* out) {
  size_t i = *pos + 1;
  out->clear();
  while (i < text.size()) {
    const wchar_t c = text[i];
    if (c == L'"') {
      *pos = i + 1;
      return true;
    }
    if (c == L'\\' && i + 1 < text.size() && (text[i + 1] == L'\\' || text[i + 1] == L'"')) {
      out->push_back(text[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

bool ParseByteList(const std::wstring& list, std::vector<uint8_t>* out) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L',', start);
    if (end == std::wstring::npos) end = list.size();
    const std::wstring item = Trim(list.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;  // regedit ends a continued line with a comma
    uint32_t byte = 0;
    if (!ParseHexNumber(item, 2, &byte)) return false;
    out->push_back(static_cast<uint8_t>(byte));
  }
  return true;
}

// Gathers hex data continued over the following lines by a trailing
// backslash; advances *line to the last line used.
std::wstring GatherContinuedData(const std::wstring& first, const std::vector<std::wstring>& lines,
                                 size_t* line) {
  std::wstring data = Trim(first);
  while (!data.empty() && data.back() == L'\\' && *line + 1 < lines.size()) {
    data.pop_back();
    data += Trim(lines[++*line]);
  }
  return data;
}

void FinishValue(RegistryValue* value) {
  value->text = DecodeUtf16Le(value->bytes.data(), value->bytes.size(), /*stop_at_nul=*/true);
  value->dword = 0;
  if (value->type == kRegDword && value->bytes.size() == 4) {
    for (int k = 3; k >= 0; --k) value->dword = (value->dword << 8) | value->bytes[k];
  }
}

// Reads the data after '=' starting at text[pos].
bool ParseData(const std::wstring& text, size_t pos, const std::vector<std::wstring>& lines,
               size_t* line, RegistryValue* value) {
  if (pos < text.size() && text[pos] == L'"') {
    std::wstring string;
    if (!ParseQuoted(text, &pos, &string)) return false;
    if (!Trim(text.substr(pos)).empty()) return false;
    value->type = kRegString;
    value->bytes = EncodeUtf16LeWithNul(string);
    return true;
  }
  if (StartsWithFolded(text, pos, L"dword:")) {
    uint32_t number = 0;
    if (!ParseHexNumber(Trim(text.substr(pos + 6)), 8, &number)) return false;
    value->type = kRegDword;
    value->bytes = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                    static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
    return true;
  }
  if (!StartsWithFolded(text, pos, L"hex")) return false;  // "-" (a deletion) included
  pos += 3;
  value->type = kRegBinary;
  if (pos < text.size() && text[pos] == L'(') {
    const size_t close = text.find(L')', pos);
    if (close == std::wstring::npos) return false;
    if (!ParseHexNumber(text.substr(pos + 1, close - pos - 1), 8, &value->type)) return false;
    pos = close + 1;
  }
  if (pos >= text.size() || text[pos] != L':') return false;
  value->bytes.clear();
  return ParseByteList(GatherContinuedData(text.substr(pos + 1), lines, line), &value->bytes);
}

// Reads the value line lines[*line]: "name"=data or @=data.
bool ParseValueLine(const std::vector<std::wstring>& lines, size_t* line, std::wstring* name,
                    RegistryValue* value) {
  const std::wstring text = Trim(lines[*line]);
  size_t pos = 0;
  if (text[0] == L'@') {
    name->clear();
    pos = 1;
  } else if (text[0] != L'"' || !ParseQuoted(text, &pos, name)) {
    return false;
  }
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos >= text.size() || text[pos] != L'=') return false;
  ++pos;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (!ParseData(text, pos, lines, line, value)) return false;
  FinishValue(value);
  return true;
}

}  // namespace

std::wstring FoldRegistryName(const std::wstring& name) {
  std::wstring folded = name;
  for (wchar_t& c : folded) c = FoldChar(c);
  return folded;
}

std::wstring CanonicalRegistryKey(const std::wstring& key_path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= key_path.size()) {
    size_t end = key_path.find(L'\\', start);
    if (end == std::wstring::npos) end = key_path.size();
    if (end > start) parts.push_back(key_path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return L"";
  const std::wstring hive = FoldRegistryName(parts[0]);
  std::wstring path;
  if (hive == L"hkey_local_machine" || hive == L"hklm") {
    path = L"HKEY_LOCAL_MACHINE";
  } else if (hive == L"hkey_current_user" || hive == L"hkcu") {
    path = L"HKEY_CURRENT_USER";
  } else if (hive == L"hkey_users" || hive == L"hku") {
    path = L"HKEY_USERS";
  } else if (hive == L"hkey_classes_root" || hive == L"hkcr") {
    path = kMachineClasses;
  } else {
    return L"";
  }
  for (size_t k = 1; k < parts.size(); ++k) path += L'\\' + parts[k];
  return FoldRegistryName(path);
}

bool ParseRegistryFile(const std::string& bytes, RegistryTree* tree) {
  tree->Clear();
  const std::vector<std::wstring> lines = SplitLines(DecodeFileText(bytes));
  if (Trim(lines[0]) != kHeader) return false;

  // The values of the current section, null outside one that can be read.
  // Held rather than looked up per value, as a deep key's path is long.
  RegistryKeyValues* section = nullptr;
  for (size_t line = 1; line < lines.size(); ++line) {
    const std::wstring text = Trim(lines[line]);
    if (text.empty() || text[0] == L';') continue;
    if (text[0] == L'[') {
      // A deletion section [-key] has nothing to read.
      const bool readable = text.back() == L']' && text.size() > 2 && text[1] != L'-';
      const std::wstring key = readable ? CanonicalRegistryKey(text.substr(1, text.size() - 2)) : L"";
      section = key.empty() ? nullptr : &tree->AddKey(key);
      continue;
    }
    std::wstring name;
    RegistryValue value;
    // Parsed even outside a section so that continuation lines are consumed.
    if (ParseValueLine(lines, &line, &name, &value) && section != nullptr) {
      (*section)[FoldRegistryName(name)] = std::move(value);
    }
  }
  return true;
}

}  // namespace platform
