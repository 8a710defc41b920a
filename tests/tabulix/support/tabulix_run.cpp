#include "tabulix/support/tabulix_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include "platform/c4/c4dll.h"
#include "tabulix/patient_layout.h"

extern char** environ;

namespace tabulix_test {

namespace {

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

TabulixMachine::TabulixMachine() {
  boost::filesystem::create_directories(dir_.path() / "data");
  boost::filesystem::create_directories(dir_.path() / "winhost");
  boost::filesystem::create_directories(dir_.path() / "home");
  out_file_ = dir_.Utf8("out.txt");
  err_file_ = dir_.Utf8("err.txt");
}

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
  testing_support::WriteFile(dir_.path() / "winhost" / "registry.reg",
                             "Windows Registry Editor Version 5.00\r\n\r\n" + body);
}

std::vector<std::string> TabulixMachine::Environment(bool table_env) const {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "HV_TABULIX" && name != "WINHOST_ROOT" && name != "XDG_DATA_HOME") {
      env.push_back(entry);
    }
  }
  if (table_env) env.push_back("HV_TABULIX=" + (table_variable_.empty() ? TablePath() : table_variable_));
  env.push_back("WINHOST_ROOT=" + dir_.Utf8("winhost"));
  env.push_back("XDG_DATA_HOME=" + dir_.Utf8("home"));
  return env;
}

namespace {

int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string* out_file, const std::string* err_file,
          const std::string& program = TABULIX_PATH) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const char* out = out_file ? out_file->c_str() : "/dev/null";
  const char* err = err_file ? err_file->c_str() : "/dev/null";
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

int Wait(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

RunResult TabulixMachine::Run(const std::vector<std::string>& args, bool table_env) const {
  RunResult result;
  result.code = Wait(Spawn(args, Environment(table_env), &out_file_, &err_file_));
  result.out = testing_support::ReadFile(out_file_);
  result.err = testing_support::ReadFile(err_file_);
  return result;
}

RunResult TabulixMachine::RunKilledAt(const std::string& kill_at,
                                      const std::vector<std::string>& args) const {
  std::vector<std::string> env = Environment(true);
  env.push_back("TABULIX_KILL_AT=" + kill_at);
  RunResult result;
  result.code = Wait(Spawn(args, env, &out_file_, &err_file_, TABULIX_KILLABLE_PATH));
  result.out = testing_support::ReadFile(out_file_);
  result.err = testing_support::ReadFile(err_file_);
  return result;
}

RunResult TabulixMachine::RunWithFileSizeLimit(const std::vector<std::string>& args,
                                               long max_file_bytes) const {
  const std::string program = TABULIX_PATH;
  std::vector<std::string> env = Environment(true);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const int out = ::open(out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::dup2(out, 1);
    ::dup2(err, 2);
    rlimit limit{static_cast<rlim_t>(max_file_bytes), static_cast<rlim_t>(max_file_bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  RunResult result;
  result.code = Wait(pid);
  result.out = testing_support::ReadFile(out_file_);
  result.err = testing_support::ReadFile(err_file_);
  return result;
}

int TabulixMachine::Start(const std::vector<std::string>& args) const {
  return Spawn(args, Environment(true), nullptr, nullptr);
}

int TabulixMachine::Start(const std::vector<std::string>& args, const std::string& name) const {
  const std::string out = dir_.Utf8(name + ".out");
  const std::string err = dir_.Utf8(name + ".err");
  return Spawn(args, Environment(true), &out, &err);
}

std::string TabulixMachine::Read(const std::string& relative) const {
  return testing_support::ReadFile(dir_.path() / relative);
}

bool TabulixMachine::Exists(const std::string& relative) const {
  return boost::filesystem::exists(dir_.path() / relative);
}

std::vector<std::string> AddArgs(const std::string& nom, const std::string& prenom,
                                 const std::string& date, const std::string& extnum,
                                 const std::string& infos) {
  return {"-a", nom, prenom, "", "", date, "", "", "", "", "", "", infos, "", extnum};
}

std::vector<std::vector<std::string>> SplitRecords(const std::string& out) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> values;
  size_t start = 0;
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
  code.readOnly = 1;
  std::vector<std::string> numbers;
  DATA4* data = d4open(&code, table_path.c_str());
  if (data != nullptr) {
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
