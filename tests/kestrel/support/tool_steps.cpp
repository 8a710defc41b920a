#include "kestrel/support/tool_steps.h"

#include <boost/filesystem/operations.hpp>

#include "support/temp_dir.h"

namespace fs = boost::filesystem;

namespace testing_support {

const char kToolInput[] = "$2";
const char kToolOutput[] = "$4";

ToolStep RecordArgs(const std::string& file) { return {{"record-args", file}}; }
ToolStep RecordCwd(const std::string& file) { return {{"record-cwd", file}}; }
ToolStep MakeDir(const std::string& folder) { return {{"mkdir", folder}}; }
ToolStep WriteText(const std::string& file, const std::string& text) { return {{"write", file, text}}; }
ToolStep CopyOver(const std::string& from, const std::string& to) { return {{"copy", from, to}}; }
ToolStep RemoveEmptyDir(const std::string& folder) { return {{"rmdir", folder}}; }
ToolStep RequireText(const std::string& file, const std::string& text) { return {{"contains", file, text}}; }
ToolStep KillParent() { return {{"kill-parent"}}; }
ToolStep KillSelf() { return {{"kill-self"}}; }

// A copy, not a link: Wine makes no symbolic links, and a program started
// through one would look for its steps beside the link's target.
void InstallStandIn(const fs::path& program, const ToolSteps& steps) {
  fs::create_directories(program.parent_path());
  fs::copy_file(KESTREL_TOOL_STAND_IN, program, fs::copy_options::overwrite_existing);
  std::string text;
  for (const ToolStep& step : steps) {
    for (size_t i = 0; i < step.fields.size(); ++i) text += (i ? "\t" : "") + step.fields[i];
    text += "\n";
  }
  fs::path steps_file = program;
  WriteFile(steps_file.replace_extension(".steps"), text);
}

}  // namespace testing_support
