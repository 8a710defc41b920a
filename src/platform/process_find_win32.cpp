#include "platform/process.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win32_text.h"

namespace platform {

namespace {

bool IsNameStart(const std::wstring& text, size_t at) {
  return at == 0 || text[at - 1] == L'\\' || text[at - 1] == L'/' || text[at - 1] == L':';
}

// Whether `name` ends with `exe_name`, as a whole file name, ignoring case
// as the file system does.
bool EndsWithExeName(const std::wstring& name, const std::wstring& exe_name) {
  if (exe_name.empty() || exe_name.size() > name.size()) return false;
  const size_t start = name.size() - exe_name.size();
  if (!IsNameStart(name, start)) return false;
  return CompareStringOrdinal(name.c_str() + start, static_cast<int>(exe_name.size()), exe_name.c_str(),
                              static_cast<int>(exe_name.size()), TRUE) == CSTR_EQUAL;
}

// The running processes' ids and executable file names, by ascending id.
std::vector<std::pair<uint32_t, std::wstring>> Processes() {
  std::vector<std::pair<uint32_t, std::wstring>> processes;
  win32::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return processes;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID != 0) processes.emplace_back(entry.th32ProcessID, entry.szExeFile);
  }
  std::sort(processes.begin(), processes.end());
  return processes;
}

}  // namespace

uint32_t FindProcessIdByExeName(const std::wstring& name) {
  for (const auto& process : Processes()) {
    if (EndsWithExeName(name, process.second)) return process.first;
  }
  return 0;
}

}  // namespace platform
