// Sanity check of a generated generation-3 archive: how many patient folders
// per second the pipeline takes (legacy reader, SanityCheck, default
// creator and quarantine handler, CheckReport), and the process's peak
// memory.
//
//   sanity_check_bench [folders (20000)] [work folder (a fresh one in /tmp)]

#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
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

  const Clock::time_point generation_start = Clock::now();
  const testing_support::SyntheticArchive archive =
      testing_support::GenerateArchive(root, db_path, folders);
  const double generation_seconds = Seconds(generation_start);

  const Clock::time_point check_start = Clock::now();
  const CheckResult result = RunSanityCheck(root, db_path);
  const double check_seconds = Seconds(check_start);
  std::cout << "\n";

  const bool counts_ok = result.discovered == archive.folders &&
                         result.migrated == archive.eligible &&
                         result.quarantined == archive.quarantined;
  std::printf("archive: %d patient folders generated in %.2f s\n", archive.folders,
              generation_seconds);
  std::printf("sanity check: %d folders in %.2f s, %.0f folders/s\n",
              result.discovered, check_seconds, result.discovered / check_seconds);
  std::printf("peak memory: %.1f MiB\n", PeakMemoryKb() / 1024.0);
  std::printf("report: %s (counts %s)\n", base::WideToUtf8(result.report).c_str(),
              counts_ok ? "as generated" : "DIFFER from the generated archive");

  spdlog::default_logger()->flush();
  if (argc <= 2) fs::remove_all(work);
  return result.ok && counts_ok ? 0 : 1;
}
