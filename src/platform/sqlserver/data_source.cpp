#include "platform/sqlserver/data_source.h"

#include <odbcinst.h>

#include <vector>

#include "platform/sqlserver/ascii_text.h"

namespace platform {
namespace sqlserver {

namespace {

const char kDataSourceFile[] = "odbc.ini";
// unixODBC's ini reader keeps at most 1000 characters of a value, and a
// data source's keys fit many times over.
const size_t kProfileBuffer = 8192;

// An entry of the section, or with a null `key` the section's keys, each
// ended by '\0' and the list by an empty one. The installer library returns
// the length of the first key only for the list, so the buffer is scanned
// instead of trusting the returned length.
std::string ReadProfile(const std::string& section, const char* key) {
  std::vector<char> buffer(kProfileBuffer, '\0');
  if (SQLGetPrivateProfileString(section.c_str(), key, "", buffer.data(), static_cast<int>(buffer.size() - 2),
                                 kDataSourceFile) < 0) {
    return "";
  }
  size_t end = 0;
  while (end + 1 < buffer.size() && (buffer[end] != '\0' || (key == nullptr && buffer[end + 1] != '\0'))) {
    ++end;
  }
  return std::string(buffer.data(), end);
}

}  // namespace

void AddDataSourceAttributes(const std::string& name, std::map<std::string, std::string>* pairs) {
  if (name.empty()) return;
  const std::string keys = ReadProfile(name, nullptr);
  for (size_t start = 0; start < keys.size();) {
    size_t end = keys.find('\0', start);
    if (end == std::string::npos) end = keys.size();
    const std::string key = keys.substr(start, end - start);
    start = end + 1;
    if (key.empty()) continue;
    const std::string folded = FoldAscii(TrimBlanks(key));
    if (pairs->count(folded) == 0) pairs->emplace(folded, TrimBlanks(ReadProfile(name, key.c_str())));
  }
}

}  // namespace sqlserver
}  // namespace platform
