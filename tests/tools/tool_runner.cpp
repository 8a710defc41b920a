#include "tool_runner.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tools_test {

std::string ToolPath(const std::string& relative) {
  return std::string(KESTREL_TOOLS_BIN_DIR) + "/" + relative;
}

int RunTool(const std::string& relative, const std::vector<std::string>& args) {
  const std::string path = ToolPath(relative);
  std::vector<char*> argv = {const_cast<char*>(path.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace tools_test
