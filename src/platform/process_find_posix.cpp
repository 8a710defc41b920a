#include "platform/process.h"

#include <dirent.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace platform {

namespace {

constexpr uint32_t kUtf8 = 65001;

// Ids of the running processes, ascending, as listed under /proc.
std::vector<uint32_t> ProcessIds() {
  std::vector<uint32_t> ids;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return ids;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && id > 0 && id <= INT_MAX) {
      ids.push_back(static_cast<uint32_t>(id));
    }
  }
  closedir(dir);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The file name of the process's executable; empty when it cannot be read.
std::wstring ExeName(uint32_t id) {
  const std::string link = "/proc/" + std::to_string(id) + "/exe";
  std::string target(PATH_MAX, '\0');
  const ssize_t size = readlink(link.c_str(), &target[0], target.size());
  if (size <= 0 || static_cast<size_t>(size) >= target.size()) return std::wstring();
  target.resize(static_cast<size_t>(size));
  const std::string name = target.substr(target.rfind('/') + 1);
  std::wstring wide;
  DecodeCodePage(kUtf8, name.data(), name.size(), &wide);
  return wide;
}

// Case folding by the Unicode tables, whatever the process locale says.
wchar_t FoldCase(wchar_t c) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (unicode != static_cast<locale_t>(0)) return static_cast<wchar_t>(towlower_l(c, unicode));
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool IsNameStart(const std::wstring& text, size_t at) {
  return at == 0 || text[at - 1] == L'\\' || text[at - 1] == L'/' || text[at - 1] == L':';
}

// Whether `name` ends with `exe_name`, as a whole file name, ignoring case.
bool EndsWithExeName(const std::wstring& name, const std::wstring& exe_name) {
  if (exe_name.empty() || exe_name.size() > name.size()) return false;
  const size_t start = name.size() - exe_name.size();
  if (!IsNameStart(name, start)) return false;
  return std::equal(exe_name.begin(), exe_name.end(), name.begin() + start,
                    [](wchar_t a, wchar_t b) { return FoldCase(a) == FoldCase(b); });
}

}  // namespace

uint32_t FindProcessIdByExeName(const std::wstring& name) {
  for (const uint32_t id : ProcessIds()) {
    if (EndsWithExeName(name, ExeName(id))) return id;
  }
  return 0;
}

}  // namespace platform
