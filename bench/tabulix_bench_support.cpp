/*
 * Builds a large patient table quickly with the xBase library and times whole runs of the tool.
 * CreateTable creates an indexed empty table, sets its index file aside, fills a second, unindexed
 * table at the same path, then restores the index file and sets the header flag. RunTool spawns
 * the program with its standard output discarded and times it with Seconds from just before the
 * spawn until the child has been reaped. MakeWorkFolder supplies the folder CreateTable writes
 * into.
 */
#include "tabulix_bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "platform/c4/c4dll.h"
#include "tabulix/patient_layout.h"

extern char** environ;

namespace tabulix_bench {

namespace {

namespace fs = boost::filesystem;

// Passes the value's length explicitly, so the whole string is stored by its size rather than up
// to a terminator.
void Assign(DATA4* data, int field, const std::string& value) {
  f4memoAssignN(d4fieldJ(data, field), value.data(), static_cast<unsigned>(value.size()));
}

// A null `tags` creates the table with no index file; any failure throws the library's error text.
DATA4* Create(CODE4* code, const std::string& path, const TAG4INFO* tags) {
  DATA4* data = d4create(code, path.c_str(), tabulix::kCurrentLayoutFields, tags);
  if (data == nullptr) throw std::runtime_error(error4text(code));
  return data;
}

}  // namespace

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A folder given on the command line is created with its parents and returned as given; otherwise
// mkdtemp fills in the X's of the pattern in place.
std::string MakeWorkFolder(int argc, char** argv, int index) {
  if (argc > index) {
    fs::create_directories(argv[index]);
    return argv[index];
  }
  char pattern[] = "/tmp/tabulix_bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a work folder");
  return pattern;
}

// Appending to a table with its index writes the index at every row, so
// the rows go into a table without one; the index file of the empty table
// is then put beside them and the data file marked as having it. The
// index's tags are rebuilt from the rows whenever the table is opened.
void CreateTable(const std::string& folder, int patients) {
  const std::string path = folder + "/PATIENTS.DBF";
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  // Closed at once, so all that remains of it is an empty PATIENTS.CDX of the current layout.
  d4close(Create(&code, path, tabulix::kPatientTags));
  // Moved aside so that creating the table again at the same path, without tags, cannot touch it.
  fs::rename(folder + "/PATIENTS.CDX", folder + "/index.keep");
  DATA4* data = Create(&code, path, nullptr);
  for (int i = 1; i <= patients; ++i) {
    char number[16];
    // For example, i = 1 gives "B0000001" and i = 26 gives "A0000026".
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
  // The library is released before the files are renamed and patched directly.
  code4initUndo(&code);
  fs::rename(folder + "/index.keep", folder + "/PATIENTS.CDX");
  std::fstream dbf(path, std::ios::in | std::ios::out | std::ios::binary);
  char flags = 0;
  // Reads the flags byte first, so its other bits survive when 0x01 is set.
  dbf.seekg(28);
  dbf.get(flags);
  dbf.seekp(28);
  dbf.put(static_cast<char>(flags | 0x01));  // the table has a production index
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
  // The pointers stay valid only while `program` and `args` live, which covers the spawn; the list
  // ends with a null.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 1 is redirected, so the child's standard error still reaches the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, so process start-up counts in the time.
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ToolRun run;
  run.seconds = Seconds(start);
  posix_spawn_file_actions_destroy(&actions);
  // A child ended by a signal reports -1, which RunOk and the tallies count as a failure.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace tabulix_bench
