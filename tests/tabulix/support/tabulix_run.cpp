/*
 * Drives the tool from tests inside a private temporary folder that holds data, winhost and home.
 * CreateTable writes an empty current-layout table. The Run variants build the command line and an
 * environment whose HV_TABULIX, WINHOST_ROOT and XDG_DATA_HOME point into that folder, run the
 * child, and collect its exit code and output into RunResult. Free helpers build add commands,
 * split printed records, and list a table's numbers straight from the data file.
 */
#include "tabulix/support/tabulix_run.h"

#include <algorithm>
#include <cctype>

#include <boost/filesystem.hpp>

#include "platform/c4/c4dll.h"
#include "support/machine_registry_file.h"
#include "tabulix/patient_layout.h"

namespace tabulix_test {

namespace {

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A quiet get or select that succeeds prints records only: their values'
// bytes as stored and no line end of the program's own.
bool PrintedRecordsOnly(const std::vector<std::string>& args, const RunResult& result) {
  // A leading "-b64" shifts the command word one place.
  const size_t word = !args.empty() && args[0] == "-b64" ? 1 : 0;
  return result.code == 0 && word < args.size() && (args[word] == "-g" || args[word] == "-s");
}

}  // namespace

// The three folders must exist before any run, because the environment points the tool at them.
TabulixMachine::TabulixMachine(const std::string& table_base) : table_base_(table_base) {
  boost::filesystem::create_directories(dir_.path() / "data");
  boost::filesystem::create_directories(dir_.path() / "winhost");
  boost::filesystem::create_directories(dir_.path() / "home");
}

// An empty table of the current layout with all patient tags. Failure throws with the library's
// message.
void TabulixMachine::CreateTable() {
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  DATA4* data = d4create(&code, TablePath().c_str(), tabulix::kCurrentLayoutFields,
                         tabulix::kPatientTags);
  if (data == nullptr) throw std::runtime_error(error4text(&code));
  d4close(data);
  code4initUndo(&code);
}

void TabulixMachine::SetRegistry(const std::string& body) const {
  testing_support::SetMachineRegistry(dir_.path() / "winhost", body);
}

std::vector<std::string> TabulixMachine::Environment(bool table_env) const {
  // table_variable_, when it is set, replaces the real table path. Without table_env the name is
  // passed alone, with no "=".
  return {table_env ? "HV_TABULIX=" + (table_variable_.empty() ? TablePath() : table_variable_) : "HV_TABULIX",
          "WINHOST_ROOT=" + dir_.Utf8("winhost"), "XDG_DATA_HOME=" + dir_.Utf8("home")};
}

testing_support::ChildRun TabulixMachine::Child(const std::vector<std::string>& args, bool table_env,
                                                const std::string& program) const {
  testing_support::ChildRun run;
  // The program is the first argument, followed by the command.
  run.arguments = {program};
  run.arguments.insert(run.arguments.end(), args.begin(), args.end());
  run.environment = Environment(table_env);
  return run;
}

namespace {

RunResult Collect(const testing_support::ChildResult& child) {
  RunResult result;
  // -1 stands for a child that did not exit by itself.
  result.code = child.exited ? child.exit_code : -1;
  result.out = child.out;
  result.err = child.err;
  return result;
}

}  // namespace

int Wait(testing_support::ChildId child) {
  const testing_support::ChildResult result = testing_support::WaitChild(child);
  return result.exited ? result.exit_code : -1;
}

RunResult TabulixMachine::Run(const std::vector<std::string>& args, bool table_env) const {
  const testing_support::ChildResult child = testing_support::RunChild(Child(args, table_env));
  RunResult result = Collect(child);
  // Record output is kept as the bytes were written; other output comes from child.out.
  if (PrintedRecordsOnly(args, result)) result.out = child.out_as_written;
  return result;
}

RunResult TabulixMachine::RunProgram(const std::string& program,
                                     const std::vector<std::string>& args) const {
  return Collect(testing_support::RunChild(Child(args, true, program)));
}

RunResult TabulixMachine::RunKilledAt(const std::string& kill_at,
                                      const std::vector<std::string>& args) const {
  // The killable build stops where TABULIX_KILL_AT names.
  testing_support::ChildRun run = Child(args, true, TABULIX_KILLABLE_PATH);
  run.environment.push_back("TABULIX_KILL_AT=" + kill_at);
  RunResult result = Collect(testing_support::RunChild(run));
  // Windows has no signals: platform::KillCurrentProcess ends the run with
  // 137, which the tool never exits with by itself.
  if (result.code == 137) result.code = -1;
  return result;
}

RunResult TabulixMachine::RunWithFileSizeLimit(const std::vector<std::string>& args,
                                               long max_file_bytes) const {
  testing_support::ChildRun run = Child(args, true);
  // The child's files are limited to max_file_bytes.
  run.max_file_bytes = max_file_bytes;
  return Collect(testing_support::RunChild(run));
}

testing_support::ChildId TabulixMachine::Start(const std::vector<std::string>& args) const {
  return testing_support::StartChild(Child(args, true));
}

testing_support::ChildId TabulixMachine::Start(const std::vector<std::string>& args,
                                               const std::string& name) const {
  testing_support::ChildRun run = Child(args, true);
  // The child's output goes to <name>.out and <name>.err in the machine folder, so it can be read
  // while the child runs or after it.
  run.out_file = dir_.Utf8(name + ".out");
  run.err_file = dir_.Utf8(name + ".err");
  return testing_support::StartChild(run);
}

std::string TabulixMachine::Read(const std::string& relative) const {
  return testing_support::ReadFile(dir_.path() / relative);
}

std::string TabulixMachine::TableFile(const std::string& extension) const {
  // Extensions follow the base's case. Base "patients" with ".DBF" gives "data/patients.dbf";
  // "PATIENTS" keeps ".DBF"; "Pat" contains lower-case letters, so it also gets ".dbf".
  const bool lower = std::any_of(table_base_.begin(), table_base_.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::string ext = extension;
  if (lower) {
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return dir_.Utf8("data/" + table_base_ + ext);
}

bool TabulixMachine::Exists(const std::string& relative) const {
  return boost::filesystem::exists(dir_.path() / relative);
}

std::vector<std::string> AddArgs(const std::string& nom, const std::string& prenom,
                                 const std::string& date, const std::string& extnum,
                                 const std::string& infos) {
  // The values sit at the same places as in a printed record: NOM at 1, PRENOM at 2, the date at
  // 5, the comment at 12 and EXTNUM at 14. The number, at 0, is left to the tool.
  return {"-a", nom, prenom, "", "", date, "", "", "", "", "", "", infos, "", extnum};
}

std::vector<std::vector<std::string>> SplitRecords(const std::string& out) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> values;
  size_t start = 0;
  // Every value ends with 0x1E, and each group of 15 values makes one record. Thirty separators
  // give two records; an unfinished group or text after the last separator is dropped.
  for (size_t end; (end = out.find('\x1E', start)) != std::string::npos; start = end + 1) {
    values.push_back(out.substr(start, end - start));
    if (values.size() == 15) {
      records.push_back(values);
      values.clear();
    }
  }
  return records;
}

std::vector<std::string> TableNumbers(const std::string& table_path) {
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  // The table is opened read-only, so listing it changes no file.
  code.readOnly = 1;
  std::vector<std::string> numbers;
  DATA4* data = d4open(&code, table_path.c_str());
  if (data != nullptr) {
    // With no tag selected, rows come in record order, deleted ones included and marked "*".
    // Trailing blanks are trimmed. A table that cannot be opened gives an empty list.
    d4tagSelect(data, nullptr);
    FIELD4* numero = d4fieldJ(data, 1);
    for (int rc = d4top(data); rc == r4success && !d4eof(data); rc = d4skip(data, 1)) {
      const std::string value = Trim(std::string(f4ptr(numero), f4len(numero)));
      numbers.push_back(d4deleted(data) ? "*" + value : value);
    }
    d4close(data);
  }
  code4initUndo(&code);
  return numbers;
}

}  // namespace tabulix_test
