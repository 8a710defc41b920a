// Sanity check of a generated generation-3 archive: how many patient folders
// per second the pipeline takes (legacy reader, SanityCheck, default
// creator and quarantine handler, CheckReport) with the tool's debug log on,
// and the process's peak memory. Measured in the same run against the floor
// of what the check must do at least: the file-system calls of the walk,
// the lookups in "patient.db" on raw SQLite, and the same log bytes written
// with one write per line, as the tool's flushed-per-line log must.
//
//   sanity_check_bench [folders (20000)] [work folder (a fresh one in /tmp)]

#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "kestrel/check_report.h"
#include "kestrel/logging.h"
#include "kestrel/sanity_check.h"
#include "kestrel/support/synthetic_archive.h"
#include "kestrel/vandle_db_handler.h"
#include "kestrel_bench/file_walk_floor.h"
#include "kestrel_bench/log_floor.h"
#include "kestrel_bench/patient_db_floor.h"

namespace {

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string MakeWorkFolder(int argc, char** argv) {
  if (argc > 2) {
    fs::create_directories(argv[2]);
    return argv[2];
  }
  char pattern[] = "/tmp/sanity_check_bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a work folder");
  return pattern;
}

struct CheckResult {
  bool ok = false;
  int discovered = 0;
  int migrated = 0;
  int quarantined = 0;
  std::wstring report;
};

// The sanity check as the upgrade manager wires it. Every object is gone,
// and the database closed, when this returns.
CheckResult RunSanityCheck(const std::string& root, const std::string& db_path) {
  CheckResult result;
  auto reader = std::make_shared<kes::VandlePatientDbHandler>(db_path, root);
  if (!reader->Open()) return result;
  auto reporter = std::make_shared<kes::CheckReport>(0);
  reporter->SetArchiveInfo(base::Utf8ToWide(root), L"TRQ7");
  reporter->patients_in_existing_database = reader->GetPatientTotalNumber();
  auto check = std::make_shared<kes::SanityCheck>(base::Utf8ToWide(root), L"", kes::Journal);
  check->SetCreator(std::make_shared<kes::PatientCreator>());
  check->SetValidator(reader);
  check->SetQuarantineHandler(std::make_shared<kes::QuarantineHandler>());
  check->SetReporter(reporter);
  result.ok = check->Run();
  reporter->Finish(result.ok ? 0 : 10);
  reader->Close();
  result.discovered = reporter->folders_discovered();
  result.migrated = reporter->folders_migrated();
  result.quarantined = reporter->folders_quarantined();
  result.report = reporter->report_path();
  return result;
}

// Sends std::cout to /dev/null for the life of the object: the check's
// progress line is written as in a real run, but stays out of the figures.
class ConsoleToNull {
 public:
  ConsoleToNull() : null_("/dev/null"), saved_(std::cout.rdbuf(null_.rdbuf())) {}
  ~ConsoleToNull() { std::cout.rdbuf(saved_); }

 private:
  std::ofstream null_;
  std::streambuf* saved_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int folders = argc > 1 ? std::stoi(argv[1]) : 20000;
  const std::string work = MakeWorkFolder(argc, argv);
  const std::string root = work + "/Archive";
  const std::string db_path = work + "/sanity/patient.db";

  // The machine's shared folders, and the tool's own log at debug level,
  // as a real run has them.
  setenv("WINHOST_ROOT", work.c_str(), 1);
  fs::create_directories(work + "/ProgramData");
  if (!kes::InitLogging()) {
    std::cerr << "cannot set up logging under " << work << "\n";
    return 1;
  }
  const std::string log_dir = base::WideToUtf8(kes::GetLogDir());

  const Clock::time_point generation_start = Clock::now();
  const testing_support::SyntheticArchive archive =
      testing_support::GenerateArchive(root, db_path, folders);
  std::printf("archive: %d patient folders generated in %.2f s\n", archive.folders,
              Seconds(generation_start));

  // The floor's parts that need no run of the tool, on the same warm files.
  const kestrel_bench::ArchiveWalk walk = kestrel_bench::WalkArchive(root);
  std::printf("floor (a) file walk: %ld folders, %ld entries stat'ed, %ld FILEDATA.TXT read: "
              "%.3f s\n",
              walk.patient_folders, walk.files, walk.file_data_read, walk.seconds);
  const kestrel_bench::PatientDbLookups lookups =
      kestrel_bench::RunPatientDbLookups(db_path, root);
  std::printf("floor (b) patient.db lookups: %ld folders, %ld rows: %.3f s\n", lookups.lookups,
              lookups.rows, lookups.seconds);

  spdlog::default_logger()->flush();
  kestrel_bench::ClearFolder(log_dir);  // the run's log alone
  const Clock::time_point check_start = Clock::now();
  CheckResult result;
  {
    ConsoleToNull quiet;
    result = RunSanityCheck(root, db_path);
  }
  const double check_seconds = Seconds(check_start);
  spdlog::default_logger()->flush();

  const kestrel_bench::LogVolume log = kestrel_bench::MeasureFolder(log_dir);
  const double log_floor = kestrel_bench::WriteLogFloor(work + "/log_floor.log", log);
  std::printf("floor (c) log: %.1f MiB in %lld lines, one write a line: %.3f s\n",
              log.bytes / 1048576.0, log.lines, log_floor);

  const bool counts_ok = result.discovered == archive.folders &&
                         result.migrated == archive.eligible &&
                         result.quarantined == archive.quarantined;
  const double floor = walk.seconds + lookups.seconds + log_floor;
  std::printf("\n");
  std::printf("sanity check: %d folders in %.3f s, %.0f folders/s, peak RSS %.1f MiB\n",
              result.discovered, check_seconds, result.discovered / check_seconds,
              PeakMemoryKb() / 1024.0);
  std::printf("floor = walk + lookups + log = %.3f s; ratio %.2f\n", floor,
              check_seconds / floor);
  std::printf("report: %s (counts %s)\n", base::WideToUtf8(result.report).c_str(),
              counts_ok ? "as generated" : "DIFFER from the generated archive");

  if (argc <= 2) fs::remove_all(work);
  return result.ok && counts_ok ? 0 : 1;
}
