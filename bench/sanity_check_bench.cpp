// Sanity check of a generated generation-3 archive: how many patient folders
// per second the pipeline takes (legacy reader, SanityCheck, default
// creator and quarantine handler, CheckReport) with the tool's debug log on,
// and the process's peak memory. Measured in the same run against the floor
// of what the check must do at least: the file-system calls of the walk,
// the lookups in "patient.db" on raw SQLite, and the same log bytes written
// with one write per line, as the tool's flushed-per-line log must. Each
// figure is the best of three rounds.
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

constexpr int kRounds = 3;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The process's user and system CPU seconds so far.
double CpuSeconds(double* system) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  *system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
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
  if (!reader->GetPatientTotalNumber(reporter->patients_in_existing_database)) return result;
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

  // The check and each part of its floor run a few times over the same warm
  // files, the best time of each kept: a shared machine's load comes and
  // goes between them. The check moves nothing, so it can run again.
  kestrel_bench::ArchiveWalk walk;
  kestrel_bench::PatientDbLookups lookups;
  kestrel_bench::LogVolume log;
  double log_floor = 0;
  double check_seconds = 0;
  double check_user = 0, check_system = 0;  // CPU seconds of the best round
  CheckResult result;
  for (int round = 0; round < kRounds; ++round) {
    const kestrel_bench::ArchiveWalk walked = kestrel_bench::WalkArchive(root);
    if (round == 0 || walked.seconds < walk.seconds) walk = walked;
    const kestrel_bench::PatientDbLookups looked = kestrel_bench::RunPatientDbLookups(db_path, root);
    if (round == 0 || looked.seconds < lookups.seconds) lookups = looked;

    // The log stays open through the rounds: a run's log is what the
    // folder gained, rotated files included.
    spdlog::default_logger()->flush();
    const kestrel_bench::LogVolume before = kestrel_bench::MeasureFolder(log_dir);
    spdlog::drop("Sanity Check");  // the report logger of the round before
    double system_before = 0, system_after = 0;
    const double user_before = CpuSeconds(&system_before);
    const Clock::time_point check_start = Clock::now();
    {
      ConsoleToNull quiet;
      result = RunSanityCheck(root, db_path);
    }
    const double seconds = Seconds(check_start);
    const double user_after = CpuSeconds(&system_after);
    if (round == 0 || seconds < check_seconds) {
      check_seconds = seconds;
      check_user = user_after - user_before;
      check_system = system_after - system_before;
    }
    spdlog::default_logger()->flush();

    const kestrel_bench::LogVolume after = kestrel_bench::MeasureFolder(log_dir);
    log.bytes = after.bytes - before.bytes;
    log.lines = after.lines - before.lines;
    const double written = kestrel_bench::WriteLogFloor(work + "/log_floor.log", log);
    if (round == 0 || written < log_floor) log_floor = written;
  }
  std::printf("floor (a) file walk: %ld folders, %ld entries stat'ed, %ld FILEDATA.TXT read: "
              "%.3f s\n",
              walk.patient_folders, walk.files, walk.file_data_read, walk.seconds);
  std::printf("floor (b) patient.db lookups: %ld folders, %ld rows: %.3f s\n", lookups.lookups,
              lookups.rows, lookups.seconds);
  std::printf("floor (c) log: %.1f MiB in %lld lines, one write a line: %.3f s\n",
              log.bytes / 1048576.0, log.lines, log_floor);

  const bool counts_ok = result.discovered == archive.folders &&
                         result.migrated == archive.eligible &&
                         result.quarantined == archive.quarantined;
  const double floor = walk.seconds + lookups.seconds + log_floor;
  std::printf("\n");
  std::printf("sanity check (best of %d): %d folders in %.3f s, %.0f folders/s, "
              "peak RSS %.1f MiB\n",
              kRounds,
              result.discovered, check_seconds, result.discovered / check_seconds,
              PeakMemoryKb() / 1024.0);
  std::printf("  of which CPU: %.3f s user, %.3f s system\n", check_user, check_system);
  std::printf("floor = walk + lookups + log = %.3f s; ratio %.2f\n", floor,
              check_seconds / floor);
  std::printf("report: %s (counts %s)\n", base::WideToUtf8(result.report).c_str(),
              counts_ok ? "as generated" : "DIFFER from the generated archive");

  if (argc <= 2) fs::remove_all(work);
  return result.ok && counts_ok ? 0 : 1;
}
