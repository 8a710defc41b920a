#pragma once

// A run that ends with -1 says why on standard error, in one line, and
// names the files that say more: a person at the console may not know that
// the log and the report exist, nor where they are.

#include <ostream>
#include <string>
#include <vector>

namespace kes {

struct NamedPath {
  std::string name;  // "log", "report", "config"
  std::wstring path;
};

// "<run> failed: <reason> (<name>: <path>, ...)", the parenthesis only when
// a path is given. `run` is "Migration" or "Sanity check".
std::string FormatFailureLine(const std::string& run, const std::string& reason,
                              const std::vector<NamedPath>& paths);

class FailureLine {
 public:
  explicit FailureLine(std::ostream& err) : err_(err) {}

  void SetCheckMode(bool check) { check_ = check; }
  // The run's report, once the upgrade manager has made it.
  void SetReportPath(const std::wstring& report_path) { report_path_ = report_path; }

  // Writes the line: the reason, then `paths`, the log and the report, each
  // of the last two only when its file exists. Only the first call writes.
  void Print(const std::string& reason, std::vector<NamedPath> paths = {});

 private:
  std::ostream& err_;
  bool check_ = false;
  std::wstring report_path_;
  bool printed_ = false;
};

}  // namespace kes
