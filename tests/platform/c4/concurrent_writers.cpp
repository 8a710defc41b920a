#include "concurrent_writers.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/code_page.h"
#include "c4_test_util.h"
#include "platform/process.h"

namespace c4_test {

int AddRows(const std::string& path, int process, int rows) {
  ScopedCode code;
  int failures = 0;
  for (int i = 0; i < rows; ++i) {
    char numero[16];
    std::snprintf(numero, sizeof numero, "%c%07d", 'A' + process, i);
    DATA4* data = d4open(code.get(), path.c_str());
    if (data == nullptr) {
      ++failures;
      continue;
    }
    if (AppendRow(data, Patient(numero, "NOM" + std::to_string(process), numero)) != 0) ++failures;
    if (d4close(data) != 0) ++failures;
  }
  return failures;
}

// Each writer is a run of c4_add_rows, started as the platform starts any
// child, so that the writers are processes of their own on every system.
int AddRowsConcurrently(const std::string& path, int processes, int rows) {
  std::vector<uint32_t> children;
  for (int p = 0; p < processes; ++p) {
    const std::string line = std::string("\"") + C4_ADD_ROWS_PROGRAM + "\" \"" + path + "\" " +
                             std::to_string(p) + " " + std::to_string(rows);
    children.push_back(platform::StartChild(base::Utf8ToWide(line), platform::ChildOptions()));
  }
  int failed = 0;
  for (uint32_t child : children) {
    platform::ChildEnd end;
    const bool ok = child != 0 && platform::WaitForChild(child, platform::kInfiniteWait, &end) &&
                    end.exited && end.code == 0;
    if (!ok) ++failed;
  }
  return failed;
}

}  // namespace c4_test
