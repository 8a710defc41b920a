#pragma once

// The header of a data file: the version byte, the record count and
// lengths, the code page mark and the field descriptors. Parsing checks
// every length against the bytes really there, so a damaged header gives
// an error instead of a read outside the file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/c4/error.h"

namespace c4 {

struct FieldDesc {
  std::string name;  // as stored, at most 10 characters
  char type = 'C';
  uint32_t offset = 0;  // from the start of the record, past the deletion flag byte
  uint32_t length = 0;
  uint32_t decimals = 0;
  uint8_t flags = 0;  // 0x02: accepts nulls
};

struct DbfLayout {
  uint8_t version = 0x03;
  uint32_t record_count = 0;
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint8_t table_flags = 0;  // 0x01: has a production index
  uint8_t code_page_mark = 0;
  std::vector<FieldDesc> fields;

  bool HasMemo() const;
  // Index of the field named `name` (ASCII case ignored), -1 when none.
  int FindField(const std::string& name) const;
};

constexpr uint32_t kDbfPrefixSize = 32;
constexpr unsigned char kDbfEndOfFile = 0x1A;
constexpr unsigned char kTableHasIndex = 0x01;

// The header length that the first 32 bytes announce.
uint32_t AnnouncedHeaderLength(const std::string& prefix);

// Parses a header of `header_length` bytes from a data file of `file_size`
// bytes. `path` names the file in error texts.
bool ParseDbfHeader(const std::string& header, uint64_t file_size, const std::string& path,
                    DbfLayout* layout, Error* err);

// A field as d4create is given it.
struct FieldSpec {
  std::string name;
  char type = 'C';
  uint32_t length = 0;
  uint32_t decimals = 0;
};

// Checks a new table's fields and lays them out in the FoxPro 2.x layout.
bool MakeLayout(const std::vector<FieldSpec>& fields, unsigned char code_page_mark,
                bool has_index, DbfLayout* layout, Error* err);

// The whole header of a new table, dated today.
std::string BuildDbfHeader(const DbfLayout& layout);

// Bytes 1 to 7 of the header: the date of the last change (today) and the
// record count.
void StoreDateAndCount(unsigned char* header_start, uint32_t record_count);

}  // namespace c4
