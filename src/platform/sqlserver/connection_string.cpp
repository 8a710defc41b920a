#include "platform/sqlserver/connection_string.h"

#include "platform/sqlserver/ascii_text.h"

namespace platform {
namespace sqlserver {

namespace {

// Reads a braced value starting after its '{'; `*pos` ends past the '}'.
bool ReadBracedValue(const std::string& text, size_t* pos, std::string* value) {
  for (size_t i = *pos; i < text.size(); ++i) {
    if (text[i] != '}') {
      value->push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '}') {
      value->push_back('}');
      ++i;
    } else {
      *pos = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseConnectionString(const std::string& text, std::map<std::string, std::string>* pairs) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find('=', pos);
    const size_t semicolon = text.find(';', pos);
    if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
      // A piece without '=' carries nothing; skip it.
      if (semicolon == std::string::npos) break;
      pos = semicolon + 1;
      continue;
    }
    const std::string key = FoldAscii(TrimBlanks(text.substr(pos, equals - pos)));
    pos = equals + 1;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string value;
    if (pos < text.size() && text[pos] == '{') {
      ++pos;
      if (!ReadBracedValue(text, &pos, &value)) return false;
      pos = text.find(';', pos);
      pos = pos == std::string::npos ? text.size() : pos + 1;
    } else {
      const size_t end = text.find(';', pos);
      value = TrimBlanks(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      pos = end == std::string::npos ? text.size() : end + 1;
    }
    if (!key.empty()) pairs->emplace(key, value);  // emplace keeps the first occurrence
  }
  return true;
}

bool IsYes(const std::string& value) {
  const std::string folded = FoldAscii(TrimBlanks(value));
  return folded == "yes" || folded == "true";
}

}  // namespace sqlserver
}  // namespace platform
