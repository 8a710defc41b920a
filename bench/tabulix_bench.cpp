// The patient-table tool as other software runs it: whole processes on a
// table of many patients. One "-g" of a number, one "-s" of a common last
// name and one "-a", each timed from start to exit.
//
// The floor is what any run of the tool pays on that table: starting the
// program ("-h", which opens nothing) and reading the table's three files
// once from the page cache. The ratio shows what opening the table and the
// command add to it.
//
//   tabulix_bench [patients (100000)] [work folder (a fresh one in /tmp)]

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "platform/c4/c4dll.h"
#include "tabulix/patient_layout.h"

extern char** environ;

namespace {

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string MakeWorkFolder(int argc, char** argv) {
  if (argc > 2) {
    fs::create_directories(argv[2]);
    return argv[2];
  }
  char pattern[] = "/tmp/tabulix_bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a work folder");
  return pattern;
}

void Assign(DATA4* data, int field, const std::string& value) {
  f4memoAssignN(d4fieldJ(data, field), value.data(), static_cast<unsigned>(value.size()));
}

DATA4* Create(CODE4* code, const std::string& path, const TAG4INFO* tags) {
  DATA4* data = d4create(code, path.c_str(), tabulix::kCurrentLayoutFields, tags);
  if (data == nullptr) throw std::runtime_error(error4text(code));
  return data;
}

// `patients` rows; every tenth patient is named Martin. Appending to a
// table with its index writes the index at every row, so the rows go into
// a table without one; the index file of the empty table is then put
// beside them and the data file marked as having it. The index's tags are
// rebuilt from the rows whenever the table is opened.
void CreateTable(const std::string& folder, int patients) {
  const std::string path = folder + "/PATIENTS.DBF";
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  d4close(Create(&code, path, tabulix::kPatientTags));
  fs::rename(folder + "/PATIENTS.CDX", folder + "/index.keep");
  DATA4* data = Create(&code, path, nullptr);
  for (int i = 1; i <= patients; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%c%07d", 'A' + i % 26, i);
    d4appendStart(data, 0);
    d4blank(data);
    Assign(data, 1, number);
    Assign(data, 2, i % 10 == 0 ? "Martin" : "Name" + std::to_string(i));
    Assign(data, 3, "First" + std::to_string(i));
    Assign(data, 6, "19800101");
    Assign(data, 13, "A comment for patient " + std::to_string(i));
    Assign(data, 15, number);
    if (d4append(data) != 0) throw std::runtime_error("cannot append a row");
  }
  if (d4close(data) != 0) throw std::runtime_error("cannot write the table");
  code4initUndo(&code);
  fs::rename(folder + "/index.keep", folder + "/PATIENTS.CDX");
  std::fstream dbf(path, std::ios::in | std::ios::out | std::ios::binary);
  char flags = 0;
  dbf.seekg(28);
  dbf.get(flags);
  dbf.seekp(28);
  dbf.put(static_cast<char>(flags | 0x01));  // the table has a production index
}

// Runs the tool with its output discarded; seconds from start to exit.
double RunTool(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed with exit code " +
                             std::to_string(WEXITSTATUS(status)));
  }
  return seconds;
}

double ReadFiles(const std::vector<std::string>& paths) {
  const Clock::time_point start = Clock::now();
  std::vector<char> buffer(1 << 20);
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string work = MakeWorkFolder(argc, argv);
  const std::string table = work + "/PATIENTS.DBF";
  const std::string program = std::string(TABULIX_PATH);
  try {
    const Clock::time_point built = Clock::now();
    CreateTable(work, patients);
    std::printf("table of %d patients made in %.2f s\n", patients, Seconds(built));
    setenv("HV_TABULIX", table.c_str(), 1);
    setenv("WINHOST_ROOT", (work + "/winhost").c_str(), 1);
    // The first run writes every patient file (the check at open); it is
    // no part of the figures.
    const double first = RunTool(program, {"-i"});
    std::printf("first open, writing %d patient files: %.2f s\n", patients, first);

    const double floor = RunTool(program, {"-h"}) +
                         ReadFiles({table, work + "/PATIENTS.CDX", work + "/PATIENTS.FPT"});
    std::printf("floor (program start + reading the table files): %.4f s\n", floor);
    const struct {
      const char* label;
      std::vector<std::string> args;
    } kRuns[] = {
        {"-g of one number", {"-g", "K0000010"}},
        {"-s of a common last name", {"-s", "Martin"}},
        {"-a of a new patient",
         {"-a", "Martin", "New", "", "", "19900101", "", "", "", "", "", "", "", "", ""}},
    };
    for (const auto& run : kRuns) {
      const double seconds = RunTool(program, run.args);
      std::printf("%-28s %.4f s  (%.1f x floor)\n", run.label, seconds, seconds / floor);
    }
  } catch (const std::exception& e) {
    std::cerr << "tabulix_bench: " << e.what() << std::endl;
    fs::remove_all(work);
    return 1;
  }
  if (argc <= 2) fs::remove_all(work);
  return 0;
}
