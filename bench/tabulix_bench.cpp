// The patient-table tool as other software runs it: whole processes on a
// table of many patients.
//
// The first open of the table writes every patient's file (the first one
// is missing); it is timed against its floor, the same files written bare
// (folders made, each file created, written, closed and renamed into
// place, then one flush of the volume), and the ratio shows what the tool
// adds to that.
//
// Then one "-g" of a number, one "-s" of a common last name and one "-a",
// each timed from start to exit. Their floor is what any run of the tool
// pays on that table: starting the program ("-h", which opens nothing) and
// reading the table's three files once from the page cache.
//
//   tabulix_bench [patients (100000)] [work folder (a fresh one in /tmp)]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "tabulix_bench_support.h"

namespace {

namespace fs = boost::filesystem;
using tabulix_bench::Clock;
using tabulix_bench::Seconds;

double RunOk(const std::string& program, const std::vector<std::string>& args) {
  const tabulix_bench::ToolRun run = tabulix_bench::RunTool(program, args);
  if (run.exit_code != 0) {
    throw std::runtime_error(args[0] + " failed with exit code " + std::to_string(run.exit_code));
  }
  return run.seconds;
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

struct PatientFile {
  std::string root;    // "A.KXM"
  std::string folder;  // the patient number
  std::string bytes;
};

// The patient files under `work`, as the first open wrote them.
std::vector<PatientFile> ReadPatientFiles(const std::string& work) {
  std::vector<PatientFile> files;
  for (const fs::directory_entry& root : fs::directory_iterator(work)) {
    if (root.path().extension() != ".KXM") continue;
    for (const fs::directory_entry& folder : fs::directory_iterator(root.path())) {
      std::ifstream in((folder.path() / "FILEDATA.TXT").string(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files.push_back({root.path().filename().string(), folder.path().filename().string(), bytes.str()});
    }
  }
  return files;
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("floor: cannot " + what);
}

// The floor of the first open: the same files written bare into `folder`.
double WriteBare(const std::string& folder, const std::vector<PatientFile>& files) {
  const Clock::time_point start = Clock::now();
  std::string last_root;
  for (const PatientFile& file : files) {
    const std::string root = folder + "/" + file.root;
    if (root != last_root) ::mkdir(root.c_str(), 0777);
    last_root = root;
    const std::string patient = root + "/" + file.folder;
    Check(::mkdir(patient.c_str(), 0777) == 0, "make " + patient);
    const std::string temp = patient + "/FILEDATA.TXT.new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    Check(fd >= 0 && ::write(fd, file.bytes.data(), file.bytes.size()) ==
                         static_cast<ssize_t>(file.bytes.size()),
          "write " + temp);
    Check(::close(fd) == 0, "close " + temp);
    Check(::rename(temp.c_str(), (patient + "/FILEDATA.TXT").c_str()) == 0, "rename " + temp);
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0 && ::syncfs(fd) == 0, "flush " + folder);
  ::close(fd);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string work = tabulix_bench::MakeWorkFolder(argc, argv, 2);
  const std::string table = work + "/PATIENTS.DBF";
  const std::string program = std::string(TABULIX_PATH);
  try {
    const Clock::time_point built = Clock::now();
    tabulix_bench::CreateTable(work, patients);
    std::printf("table of %d patients made in %.2f s\n", patients, Seconds(built));
    setenv("HV_TABULIX", table.c_str(), 1);
    setenv("WINHOST_ROOT", (work + "/winhost").c_str(), 1);
    // Whatever the table's making left unwritten is no part of the figures.
    ::sync();
    const double first = RunOk(program, {"-i"});
    const std::vector<PatientFile> files = ReadPatientFiles(work);
    if (files.size() != static_cast<size_t>(patients)) {
      throw std::runtime_error("the first open wrote " + std::to_string(files.size()) + " patient files");
    }
    const std::string bare = work + "/bare";
    fs::create_directory(bare);
    const double first_floor = WriteBare(bare, files);
    std::printf("first open, writing %d patient files: %.2f s  floor (the files written bare): %.2f s"
                "  (%.2f x floor)\n",
                patients, first, first_floor, first / first_floor);

    const double floor = RunOk(program, {"-h"}) +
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
      const double seconds = RunOk(program, run.args);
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
