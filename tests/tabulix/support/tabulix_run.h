#pragma once

// Runs the built `tabulix` as a child process, the way other software
// calls it, on a table in a temporary folder, and reads what it left.

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tabulix_test {

struct RunResult {
  int code = -1;    // exit code; -1 when it did not exit normally
  std::string out;  // standard output, bytes
  std::string err;  // standard error
};

// A temporary machine for the tool: the table folder, WINHOST_ROOT with an
// empty registry, a trash home, and "HV_TABULIX" naming
// <folder>/PATIENTS.DBF (or the data file of another `table_base` name,
// whose files' extensions follow its letter case: "patient2.dbf"). The
// table itself is made by CreateTable.
class TabulixMachine {
 public:
  explicit TabulixMachine(const std::string& table_base = "PATIENTS");

  // A new, empty current-layout table "PATIENTS.DBF" with its index and memo.
  void CreateTable();
  // Runs tabulix with `args` (after the program name). `table_env` false
  // runs it without "HV_TABULIX".
  RunResult Run(const std::vector<std::string>& args, bool table_env = true) const;
  // The same with the program at `program` (a copy of the built one).
  RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) const;
  // The same with no file allowed to grow past `max_file_bytes`: a write
  // beyond it fails as on a full disk (Linux only).
  RunResult RunWithFileSizeLimit(const std::vector<std::string>& args, long max_file_bytes) const;
  // Runs the test build of tabulix that ends itself abruptly the n-th time
  // it reaches the kill point `name` ("<name>:<n>" in `kill_at`), as a
  // power cut would there; its code is then -1 on both systems.
  RunResult RunKilledAt(const std::string& kill_at, const std::vector<std::string>& args) const;
  // The same, started without waiting; Wait collects it.
  testing_support::ChildId Start(const std::vector<std::string>& args) const;
  // The same with standard output and error kept in the files
  // "<name>.out" and "<name>.err" of the temporary folder.
  testing_support::ChildId Start(const std::vector<std::string>& args, const std::string& name) const;

  // Gives "HV_TABULIX" this value instead of TablePath().
  void SetTableVariable(const std::string& value) { table_variable_ = value; }

  // Sets the registry the tool reads to `body`, regedit's export text
  // after its header (support/machine_registry_file.h).
  void SetRegistry(const std::string& body) const;

  std::string TablePath() const { return TableFile(".DBF"); }
  // The path of the table's file with `extension` (".DBF", ".CDX", ".FPT").
  std::string TableFile(const std::string& extension) const;
  std::string DataFolder() const { return dir_.Utf8("data"); }
  std::string TrashFiles() const { return dir_.Utf8("home/Trash/files"); }
  const testing_support::TempDir& dir() const { return dir_; }
  std::string Path(const std::string& relative) const { return dir_.Utf8(relative); }
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  // The environment's changes for a run, and a run of `program`.
  std::vector<std::string> Environment(bool table_env) const;
  testing_support::ChildRun Child(const std::vector<std::string>& args, bool table_env,
                                  const std::string& program = TABULIX_PATH) const;

  testing_support::TempDir dir_;
  std::string table_base_;
  std::string table_variable_;
};

// Waits for a child of Start; its exit code or -1.
int Wait(testing_support::ChildId child);

// The argument vector of an add: "-a" and the fourteen patient values.
std::vector<std::string> AddArgs(const std::string& nom, const std::string& prenom,
                                 const std::string& date, const std::string& extnum = "",
                                 const std::string& infos = "");

// Splits a quiet record print at the separator: fifteen values per patient.
std::vector<std::vector<std::string>> SplitRecords(const std::string& out);

// The rows of the table: NUMERO (trimmed) of every row, deleted ones
// marked by a leading "*".
std::vector<std::string> TableNumbers(const std::string& table_path);

}  // namespace tabulix_test
