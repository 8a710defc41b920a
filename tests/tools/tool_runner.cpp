/*
 * Builds the full path of a built tool from the compile-time bin folder and runs it as a child
 * process, reporting a failed start or an abnormal end as -1.
 */
#include "tool_runner.h"

#include "support/child_process.h"

namespace tools_test {

std::string ToolPath(const std::string& relative) {
  return std::string(KESTREL_TOOLS_BIN_DIR) + "/" + relative;
}

int RunTool(const std::string& relative, const std::vector<std::string>& args) {
  testing_support::ChildRun run;
  run.arguments = {ToolPath(relative)};
  run.arguments.insert(run.arguments.end(), args.begin(), args.end());
  const testing_support::ChildId child = testing_support::StartChild(run);
  // A child id of zero means the process could not be started.
  if (child == 0) return -1;
  const testing_support::ChildResult result = testing_support::WaitChild(child);
  return result.exited ? result.exit_code : -1;
}

}  // namespace tools_test
