// A stand-in for an external program the upgrade manager starts (an ingest
// tool, the database backup program), the same in both builds. Copied where
// the program is looked for, it runs the steps written beside it in
// "<its name>.steps" (kestrel/support/tool_steps.h), one a line, the
// fields separated by tabs; "$1" to "$9" in a field are its arguments. The
// first step that fails ends it with 1.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "base/code_page.h"
#include "base/file_util.h"
#include "kestrel/support/parent_process.h"
#include "platform/process.h"
#include "platform/process_self.h"

namespace {

namespace fs = boost::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

std::string Substitute(const std::string& field, int argc, char** argv) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const char next = i + 1 < field.size() ? field[i + 1] : '\0';
    if (field[i] == '$' && next >= '1' && next <= '9') {
      const int index = next - '0';
      if (index < argc) out += argv[index];
      ++i;
    } else {
      out += field[i];
    }
  }
  return out;
}

// One step; false when it failed.
bool RunStep(const std::vector<std::string>& step, int argc, char** argv) {
  const std::string& verb = step[0];
  const auto arg = [&](size_t i) { return i < step.size() ? step[i] : std::string(); };
  boost::system::error_code ec;
  if (verb == "record-args") {
    std::string lines;
    for (int i = 1; i < argc; ++i) lines += std::string(argv[i]) + "\n";
    return WriteAll(arg(1), lines);
  }
  if (verb == "record-cwd") return WriteAll(arg(1), fs::canonical(fs::current_path()).string() + "\n");
  if (verb == "mkdir") return fs::create_directories(arg(1), ec), !ec;
  if (verb == "write") return WriteAll(arg(1), arg(2));
  if (verb == "copy") return fs::copy_file(arg(1), arg(2), fs::copy_options::overwrite_existing, ec), !ec;
  if (verb == "rmdir") return fs::remove(arg(1), ec) && !ec;
  if (verb == "contains") return ReadAll(arg(1)).find(arg(2)) != std::string::npos;
  if (verb == "kill-parent") return platform::KillProcess(testing_support::ParentProcessId()), true;
  if (verb == "kill-self") platform::KillCurrentProcess();
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 1;
  const fs::path steps_file =
      fs::path(base::WideToUtf8(base::GetExeDir())) / (fs::path(argv[0]).stem().string() + ".steps");
  for (const std::string& line : Split(ReadAll(steps_file), '\n')) {
    if (line.empty()) continue;
    std::vector<std::string> step;
    for (const std::string& field : Split(line, '\t')) step.push_back(Substitute(field, argc, argv));
    if (!RunStep(step, argc, argv)) return 1;
  }
  return 0;
}
