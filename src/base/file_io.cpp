#include "base/file_io.h"

#include <cstdio>

#include "base/code_page.h"
#include "platform/new_file.h"

namespace base {

namespace {

// The whole file; false on a read error (a folder opened by name included).
bool ReadAll(std::FILE* file, std::string& content) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
  return !std::ferror(file);
}

// Lines joined without their ends: every LF goes, and the CR before one.
std::string JoinLines(const std::string& content) {
  std::string joined;
  joined.reserve(content.size());
  for (size_t i = 0; i < content.size(); ++i) {
    char c = content[i];
    if (c == '\n') continue;
    if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
    joined.push_back(c);
  }
  return joined;
}

}  // namespace

bool ReadFileToString(const std::wstring& path, std::string& out, bool by_lines) {
  std::FILE* file = std::fopen(WideToUtf8(path).c_str(), "rb");
  if (!file) return false;
  std::string content;
  bool ok = ReadAll(file, content);
  std::fclose(file);
  if (!ok) return false;
  if (by_lines) {
    out = JoinLines(content);
    return true;
  }
  if (content.empty()) return false;  // nothing read counts as a failed read
  out = std::move(content);
  return true;
}

bool WriteLineToFile(const std::wstring& path, const std::string& text, bool append) {
  std::FILE* file = std::fopen(WideToUtf8(path).c_str(), append ? "ab" : "wb");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = ok && std::fwrite("\r\n", 1, 2, file) == 2;
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

bool WriteNewFile(const std::wstring& path, const std::string& bytes, bool& exists,
                  std::string* error) {
  const platform::NewFileResult result = platform::WriteNewFile(WideToUtf8(path), bytes, error);
  exists = result == platform::NewFileResult::kExists;
  return result == platform::NewFileResult::kCreated;
}

}  // namespace base
