#pragma once

// Starts the external programs' stand-ins as child processes, with the
// argument vector the upgrade tool's command line splits into.

#include <string>
#include <vector>

namespace tools_test {

// <build>/bin/<relative>, e.g. "jrn_ingest_tool/jrn_ingest_tool.exe".
std::string ToolPath(const std::string& relative);

// Runs the tool with the arguments and waits; its exit code, or -1 when it
// could not be started or did not exit normally.
int RunTool(const std::string& relative, const std::vector<std::string>& args);

}  // namespace tools_test
