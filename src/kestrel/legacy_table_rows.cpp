#include "kestrel/legacy_table_rows.h"

#include <cstdint>

#include "base/file_io.h"

namespace kes {

namespace {

// The dBASE header's first bytes: the record count at 4 (32 bits), the
// header's and a record's lengths at 8 and 10 (16 bits each), little-endian.
constexpr size_t kHeaderPrefix = 32;
// A record's first byte: '*' for a row marked deleted.
constexpr char kDeletedMark = '*';

uint32_t LoadLe(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool CountLiveTableRows(const std::wstring& dbf_path, long& rows, std::string* error) {
  std::string bytes;
  if (!base::ReadFileToString(dbf_path, bytes, false)) {
    SetError(error, "the file cannot be read");
    return false;
  }
  if (bytes.size() < kHeaderPrefix) {
    SetError(error, "the file is shorter than a table header");
    return false;
  }
  const uint32_t count = LoadLe(bytes, 4, 4);
  const uint32_t header_length = LoadLe(bytes, 8, 2);
  const uint32_t record_length = LoadLe(bytes, 10, 2);
  if (header_length < kHeaderPrefix || header_length > bytes.size() || record_length == 0) {
    SetError(error, "the table header is damaged");
    return false;
  }
  const uint64_t held = (bytes.size() - header_length) / record_length;
  const uint64_t records = count < held ? count : held;
  rows = 0;
  for (uint64_t i = 0; i < records; ++i) {
    if (bytes[header_length + i * record_length] != kDeletedMark) ++rows;
  }
  return true;
}

}  // namespace kes
