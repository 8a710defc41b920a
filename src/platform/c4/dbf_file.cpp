#include "platform/c4/dbf_file.h"

#include "platform/c4/byte_order.h"
#include "platform/c4/c4dll.h"

namespace c4 {

bool DbfFile::Load(Error* err) {
  const std::string& path = file_.path();
  uint64_t size = 0;
  if (!file_.Size(&size, err)) return false;
  if (size < kDbfPrefixSize) return err->Fail(e4data, path + " is too short to be a table");
  std::string header(kDbfPrefixSize, '\0');
  if (!file_.ReadAt(0, &header[0], header.size(), err)) return false;
  uint32_t header_length = AnnouncedHeaderLength(header);
  if (header_length > size) {
    return err->Fail(e4data, path + ": the header length points past the end of the file");
  }
  if (header_length > kDbfPrefixSize) {
    header.resize(header_length);
    if (!file_.ReadAt(0, &header[0], header.size(), err)) return false;
  }
  if (!ParseDbfHeader(header, size, path, &layout_, err)) return false;
  records_.resize(size_t(layout_.record_count) * layout_.record_length);
  return records_.empty() ||
         file_.ReadAt(layout_.header_length, records_.data(), records_.size(), err);
}

bool DbfFile::Create(const std::string& path, const DbfLayout& layout, bool replace, Error* err) {
  layout_ = layout;
  layout_.record_count = 0;
  records_.clear();
  std::string bytes = BuildDbfHeader(layout_);
  bytes.push_back(static_cast<char>(kDbfEndOfFile));
  return file_.Create(path, replace, err) && file_.WriteAt(0, bytes.data(), bytes.size(), err);
}

bool DbfFile::WriteDateAndCount(uint32_t record_count, Error* err) {
  unsigned char header[8] = {layout_.version};
  StoreDateAndCount(header, record_count);
  return file_.WriteAt(1, header + 1, 7, err);
}

bool DbfFile::WriteRecord(uint32_t recno, const char* bytes, Error* err) {
  uint64_t offset = layout_.header_length + uint64_t(recno - 1) * layout_.record_length;
  if (!file_.WriteAt(offset, bytes, layout_.record_length, err)) return false;
  std::copy(bytes, bytes + layout_.record_length,
            records_.begin() + size_t(recno - 1) * layout_.record_length);
  return WriteDateAndCount(layout_.record_count, err);
}

bool DbfFile::AppendRecord(const char* bytes, Error* err) {
  uint64_t offset = layout_.header_length + uint64_t(layout_.record_count) * layout_.record_length;
  const char eof = static_cast<char>(kDbfEndOfFile);
  if (!file_.WriteAt(offset, bytes, layout_.record_length, err) ||
      !file_.WriteAt(offset + layout_.record_length, &eof, 1, err) ||
      !WriteDateAndCount(layout_.record_count + 1, err)) {
    return false;
  }
  records_.insert(records_.end(), bytes, bytes + layout_.record_length);
  ++layout_.record_count;
  return true;
}

}  // namespace c4
