#include "support/child_process.h"

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "support/child_process_parts.h"
#include "support/temp_dir.h"

namespace testing_support {

namespace {

std::string Name(const std::string& entry, bool ignore_case) {
  std::string name = entry.substr(0, entry.find('=', entry.empty() ? 0 : 1));
  if (ignore_case) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  }
  return name;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& inherited,
                                          const std::vector<std::string>& changes, bool ignore_case) {
  std::vector<std::string> result = inherited;
  for (const std::string& change : changes) {
    const std::string name = Name(change, ignore_case);
    result.erase(std::remove_if(result.begin(), result.end(),
                                [&](const std::string& entry) { return Name(entry, ignore_case) == name; }),
                 result.end());
    if (change.find('=', 1) != std::string::npos) result.push_back(change);
  }
  return result;
}

ChildResult RunChild(const ChildRun& run) {
  TempDir dir;
  ChildRun captured = run;
  if (captured.out_file.empty()) captured.out_file = dir.Utf8("stdout");
  if (captured.err_file.empty()) captured.err_file = dir.Utf8("stderr");
  const ChildId child = StartChild(captured);
  if (child == 0) {
    ADD_FAILURE() << "cannot run " << (run.arguments.empty() ? std::string() : run.arguments[0]);
    return ChildResult();
  }
  ChildResult result = WaitChild(child);
  result.out_as_written = ReadFile(captured.out_file);
  result.out = AsWritten(result.out_as_written);
  result.err = AsWritten(ReadFile(captured.err_file));
  return result;
}

}  // namespace testing_support
