#include "platform/c4/dbf_layout.h"

#include <cstring>
#include <ctime>

#include "platform/c4/byte_order.h"
#include "platform/c4/c4dll.h"

namespace c4 {

namespace {

constexpr uint32_t kDescriptorSize = 32;
constexpr unsigned char kDescriptorEnd = 0x0D;

bool VersionIsKnown(uint8_t version, bool* memo_is_dbt) {
  *memo_is_dbt = version == 0x83 || version == 0x8B;
  switch (version) {
    case 0x03: case 0x30: case 0x31: case 0x32: case 0xF5: case 0xFB: case 0x83: case 0x8B:
      return true;
    default:
      return false;
  }
}

// Length rules of the field types the layer reads.
bool FieldLengthIsValid(char type, uint32_t length) {
  switch (type) {
    case 'C': case 'N': case 'F': case 'V': case 'Q': return length >= 1;
    case 'D': case 'B': case 'T': case 'Y': return length == 8;
    case 'L': return length == 1;
    case 'I': return length == 4;
    case 'M': case 'G': case 'P': case 'W': return length == 10 || length == 4;
    case '0': return length >= 1;
    default: return false;
  }
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool ParseDescriptor(const unsigned char* d, const std::string& path, FieldDesc* field,
                     Error* err) {
  const char* raw = reinterpret_cast<const char*>(d);
  size_t name_length = strnlen(raw, 11);
  field->name.assign(raw, name_length);
  field->type = static_cast<char>(d[11]);
  field->length = d[16];
  field->decimals = d[17];
  field->flags = d[18];
  if (name_length == 0 || name_length > 10) {
    return err->Fail(e4data, path + ": a field descriptor has no valid name");
  }
  if (!FieldLengthIsValid(field->type, field->length)) {
    return err->Fail(e4data, path + ": field " + field->name + " has type '" +
                                 std::string(1, field->type) + "' and length " +
                                 std::to_string(field->length) + ", which the layer cannot read");
  }
  return true;
}

bool CheckNewField(const FieldSpec& f, Error* err) {
  if (f.name.empty() || f.name.size() > 10 || (f.name[0] >= '0' && f.name[0] <= '9')) {
    return err->Fail(e4create, "field name \"" + f.name + "\" is not a valid field name");
  }
  for (char c : f.name) {
    if (!IsNameChar(c)) return err->Fail(e4create, "field name \"" + f.name + "\" is not valid");
  }
  bool ok = false;
  switch (f.type) {
    case 'C': ok = f.length >= 1 && f.length <= 254 && f.decimals == 0; break;
    case 'D': ok = f.length == 8 || f.length == 0; break;
    case 'L': ok = f.length == 1 || f.length == 0; break;
    case 'M': ok = f.length == 10 || f.length == 0; break;
    case 'N': ok = f.length >= 1 && f.length <= 20 && f.decimals + 2 <= f.length + 1; break;
    default: break;
  }
  if (!ok) {
    return err->Fail(e4create, "field " + f.name + " of type '" + std::string(1, f.type) +
                                   "' and length " + std::to_string(f.length) +
                                   " cannot be created");
  }
  return true;
}

uint32_t DefaultLength(char type, uint32_t length) {
  switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'M': return 10;
    default: return length;
  }
}

}  // namespace

bool DbfLayout::HasMemo() const {
  for (const FieldDesc& f : fields) {
    if (f.type == 'M') return true;
  }
  return false;
}

int DbfLayout::FindField(const std::string& name) const {
  std::string wanted = Upper(name);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (Upper(fields[i].name) == wanted) return static_cast<int>(i);
  }
  return -1;
}

uint32_t AnnouncedHeaderLength(const std::string& prefix) {
  if (prefix.size() < kDbfPrefixSize) return 0;
  return LoadLe16(Bytes(prefix.data()) + 8);
}

bool ParseDbfHeader(const std::string& header, uint64_t file_size, const std::string& path,
                    DbfLayout* layout, Error* err) {
  if (header.size() < kDbfPrefixSize || file_size < kDbfPrefixSize) {
    return err->Fail(e4data, path + " is too short to be a table");
  }
  const unsigned char* h = Bytes(header.data());
  layout->version = h[0];
  layout->record_count = LoadLe32(h + 4);
  layout->header_length = LoadLe16(h + 8);
  layout->record_length = LoadLe16(h + 10);
  layout->table_flags = h[28];
  layout->code_page_mark = h[29];
  layout->fields.clear();

  bool memo_is_dbt = false;
  if (!VersionIsKnown(layout->version, &memo_is_dbt)) {
    return err->Fail(e4data, path + " is not a FoxPro or dBASE table (version byte " +
                                 std::to_string(layout->version) + ")");
  }
  if (layout->header_length > file_size || layout->header_length > header.size()) {
    return err->Fail(e4data, path + ": the header length points past the end of the file");
  }
  uint32_t pos = kDbfPrefixSize;
  uint32_t offset = 1;
  while (pos < layout->header_length && h[pos] != kDescriptorEnd) {
    if (pos + kDescriptorSize > layout->header_length) break;
    FieldDesc field;
    if (!ParseDescriptor(h + pos, path, &field, err)) return false;
    field.offset = offset;
    offset += field.length;
    layout->fields.push_back(field);
    pos += kDescriptorSize;
  }
  if (pos >= layout->header_length || h[pos] != kDescriptorEnd) {
    return err->Fail(e4data, path + ": the field list does not end within the header length");
  }
  if (layout->fields.empty()) return err->Fail(e4data, path + " has no fields");
  if (offset != layout->record_length) {
    return err->Fail(e4data, path + ": the record length " +
                                 std::to_string(layout->record_length) +
                                 " does not match the fields (" + std::to_string(offset) + ")");
  }
  if (memo_is_dbt && layout->HasMemo()) {
    return err->Fail(e4data, path + ": dBASE memo files (.dbt) are not supported");
  }
  uint64_t needed = layout->header_length + uint64_t(layout->record_count) * layout->record_length;
  if (file_size < needed) {
    return err->Fail(e4data, path + " is truncated: " + std::to_string(layout->record_count) +
                                 " records need " + std::to_string(needed) + " bytes, it has " +
                                 std::to_string(file_size));
  }
  return true;
}

bool MakeLayout(const std::vector<FieldSpec>& fields, unsigned char code_page_mark,
                bool has_index, DbfLayout* layout, Error* err) {
  if (fields.empty()) return err->Fail(e4create, "a table needs at least one field");
  if (fields.size() > 255) return err->Fail(e4create, "a table holds at most 255 fields");
  DbfLayout out;
  out.code_page_mark = code_page_mark;
  out.table_flags = has_index ? kTableHasIndex : 0;
  uint32_t offset = 1;
  for (const FieldSpec& spec : fields) {
    FieldSpec f = spec;
    f.name = Upper(f.name);
    if (!CheckNewField(f, err)) return false;
    if (out.FindField(f.name) >= 0) {
      return err->Fail(e4create, "field name " + f.name + " is used twice");
    }
    FieldDesc desc;
    desc.name = f.name;
    desc.type = f.type;
    desc.length = DefaultLength(f.type, f.length);
    desc.decimals = f.decimals;
    desc.offset = offset;
    offset += desc.length;
    out.fields.push_back(desc);
  }
  if (offset > 65500) return err->Fail(e4create, "the record is too long");
  out.version = out.HasMemo() ? 0xF5 : 0x03;
  out.record_length = offset;
  out.header_length = kDbfPrefixSize + kDescriptorSize * out.fields.size() + 1;
  *layout = out;
  return true;
}

void StoreDateAndCount(unsigned char* header_start, uint32_t record_count) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  header_start[1] = static_cast<unsigned char>(local.tm_year % 256);
  header_start[2] = static_cast<unsigned char>(local.tm_mon + 1);
  header_start[3] = static_cast<unsigned char>(local.tm_mday);
  StoreLe32(header_start + 4, record_count);
}

std::string BuildDbfHeader(const DbfLayout& layout) {
  std::string header(layout.header_length, '\0');
  unsigned char* h = Bytes(&header[0]);
  h[0] = layout.version;
  StoreDateAndCount(h, layout.record_count);
  StoreLe16(h + 8, layout.header_length);
  StoreLe16(h + 10, layout.record_length);
  h[28] = layout.table_flags;
  h[29] = layout.code_page_mark;
  unsigned char* d = h + kDbfPrefixSize;
  for (const FieldDesc& f : layout.fields) {
    std::memcpy(d, f.name.data(), f.name.size());
    d[11] = static_cast<unsigned char>(f.type);
    StoreLe32(d + 12, f.offset);
    d[16] = static_cast<unsigned char>(f.length);
    d[17] = static_cast<unsigned char>(f.decimals);
    d[18] = f.flags;
    d += kDescriptorSize;
  }
  *d = kDescriptorEnd;
  return header;
}

}  // namespace c4
