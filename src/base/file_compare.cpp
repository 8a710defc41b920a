// Comparing the contents of two files.

#include <algorithm>
#include <fstream>
#include <vector>

#include "base/file_util.h"
#include "base/file_util_internal.h"

namespace fs = boost::filesystem;

namespace base {

namespace {

bool SameStreams(std::ifstream& a, std::ifstream& b) {
  constexpr std::streamsize kChunk = 65536;
  std::vector<char> buffer_a(kChunk), buffer_b(kChunk);
  while (true) {
    a.read(buffer_a.data(), kChunk);
    b.read(buffer_b.data(), kChunk);
    if (a.bad() || b.bad()) return false;
    const std::streamsize count = a.gcount();
    if (count != b.gcount()) return false;
    if (!std::equal(buffer_a.begin(), buffer_a.begin() + count, buffer_b.begin())) return false;
    if (a.eof() || b.eof()) return a.eof() && b.eof();
  }
}

}  // namespace

bool HaveSameBytes(const std::wstring& a, const std::wstring& b) {
  const fs::path path_a = internal::ToFsPath(a);
  const fs::path path_b = internal::ToFsPath(b);
  boost::system::error_code ec_a, ec_b;
  if (!fs::is_regular_file(fs::status(path_a, ec_a)) || !fs::is_regular_file(fs::status(path_b, ec_b))) {
    return false;
  }
  const uintmax_t size_a = fs::file_size(path_a, ec_a);
  const uintmax_t size_b = fs::file_size(path_b, ec_b);
  if (ec_a || ec_b || size_a != size_b) return false;
  std::ifstream stream_a(path_a.string(), std::ios::binary);
  std::ifstream stream_b(path_b.string(), std::ios::binary);
  return stream_a.is_open() && stream_b.is_open() && SameStreams(stream_a, stream_b);
}

}  // namespace base
