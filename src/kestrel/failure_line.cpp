#include "kestrel/failure_line.h"

#include "base/code_page.h"
#include "base/file_util.h"
#include "kestrel/logging.h"

namespace kes {

std::string FormatFailureLine(const std::string& run, const std::string& reason,
                              const std::vector<NamedPath>& paths) {
  std::string line = run + " failed: " + reason;
  for (size_t i = 0; i < paths.size(); ++i) {
    line += (i == 0 ? " (" : ", ") + paths[i].name + ": " + base::WideToUtf8(paths[i].path);
  }
  if (!paths.empty()) line += ")";
  return line;
}

void FailureLine::Print(const std::string& reason, std::vector<NamedPath> paths) {
  if (printed_) return;
  printed_ = true;
  for (NamedPath file : {NamedPath{"log", GetLogFilePath()}, NamedPath{"report", report_path_}}) {
    if (!file.path.empty() && base::PathExists(file.path)) paths.push_back(file);
  }
  err_ << FormatFailureLine(check_ ? "Sanity check" : "Migration", reason, paths) << std::endl;
}

}  // namespace kes
