#include "platform/c4/dbf_file.h"

#include <algorithm>

#include "platform/c4/byte_order.h"
#include "platform/c4/c4dll.h"

namespace c4 {

namespace {

constexpr size_t kSpareRecords = 64;

}  // namespace

bool ReadDbfHeader(const RawFile& file, DbfLayout* layout, Error* err) {
  const std::string& path = file.path();
  uint64_t size = 0;
  if (!file.Size(&size, err)) return false;
  if (size < kDbfPrefixSize) return err->Fail(e4data, path + " is too short to be a table");
  std::string header(kDbfPrefixSize, '\0');
  if (!file.ReadAt(0, &header[0], header.size(), err)) return false;
  uint32_t header_length = AnnouncedHeaderLength(header);
  if (header_length > size) {
    return err->Fail(e4data, path + ": the header length points past the end of the file");
  }
  if (header_length > kDbfPrefixSize) {
    header.resize(header_length);
    if (!file.ReadAt(0, &header[0], header.size(), err)) return false;
  }
  return ParseDbfHeader(header, size, path, layout, err);
}

bool DbfFile::Load(Error* err) {
  if (!ReadDbfHeader(file_, &layout_, err)) return false;
  stored_count_ = layout_.record_count;
  changed_.clear();
  // Room for the rows a run usually adds, so that adding one does not
  // move every record held (the room costs no memory until used).
  records_.clear();
  records_.reserve(size_t(layout_.record_count + kSpareRecords) * layout_.record_length);
  records_.resize(size_t(layout_.record_count) * layout_.record_length);
  return records_.empty() ||
         file_.ReadAt(layout_.header_length, records_.data(), records_.size(), err);
}

bool DbfFile::Create(const std::string& path, const DbfLayout& layout, bool replace, Error* err) {
  layout_ = layout;
  layout_.record_count = 0;
  stored_count_ = 0;
  changed_.clear();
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

void DbfFile::SetRecord(uint32_t recno, const char* bytes) {
  std::copy(bytes, bytes + layout_.record_length, MutableRecord(recno));
}

void DbfFile::AddRecord(const char* bytes) {
  records_.insert(records_.end(), bytes, bytes + layout_.record_length);
  ++layout_.record_count;
}

char* DbfFile::MutableRecord(uint32_t recno) {
  if (recno <= stored_count_ && std::find(changed_.begin(), changed_.end(), recno) == changed_.end()) {
    changed_.push_back(recno);
  }
  return records_.data() + size_t(recno - 1) * layout_.record_length;
}

bool DbfFile::WritePending(Error* err) {
  if (!HasPending()) return true;
  const uint32_t length = layout_.record_length;
  if (layout_.record_count > stored_count_) {
    uint64_t offset = layout_.header_length + uint64_t(stored_count_) * length;
    std::string added(Record(stored_count_ + 1), size_t(layout_.record_count - stored_count_) * length);
    added.push_back(static_cast<char>(kDbfEndOfFile));
    if (!file_.WriteAt(offset, added.data(), added.size(), err)) return false;
  }
  std::sort(changed_.begin(), changed_.end());
  for (uint32_t recno : changed_) {
    uint64_t offset = layout_.header_length + uint64_t(recno - 1) * length;
    if (!file_.WriteAt(offset, Record(recno), length, err)) return false;
  }
  if (!WriteDateAndCount(layout_.record_count, err)) return false;
  stored_count_ = layout_.record_count;
  changed_.clear();
  return true;
}

}  // namespace c4
