#pragma once

// What a stand-in tool (tool_stand_in.cpp) does when the upgrade manager
// starts it: steps in order, stopping at the first that fails, as a shell
// script's commands joined by "&&" would.

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace testing_support {

struct ToolStep {
  std::vector<std::string> fields;  // the verb, then its arguments
};
using ToolSteps = std::vector<ToolStep>;

// The tool's arguments in a step's fields: the ingest tools get
// "-p <input folder> -o <output folder>".
extern const char kToolInput[];   // "$2"
extern const char kToolOutput[];  // "$4"

// Its arguments, one a line, into `file`; its working folder, resolved,
// into `file`.
ToolStep RecordArgs(const std::string& file);
ToolStep RecordCwd(const std::string& file);
ToolStep MakeDir(const std::string& folder);  // with its parents
ToolStep WriteText(const std::string& file, const std::string& text);
ToolStep CopyOver(const std::string& from, const std::string& to);
ToolStep RemoveEmptyDir(const std::string& folder);
// Fails unless the file holds the text.
ToolStep RequireText(const std::string& file, const std::string& text);
// Ends the process that started the tool, or the tool itself, at once: no
// exit handler runs (on Linux, SIGKILL).
ToolStep KillParent();
ToolStep KillSelf();

// The stand-in copied to `program` (its folder made), with `steps` beside
// it.
void InstallStandIn(const boost::filesystem::path& program, const ToolSteps& steps);

}  // namespace testing_support
