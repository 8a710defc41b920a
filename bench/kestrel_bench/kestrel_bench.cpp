// The upgrade tool as a user runs it, on a generated generation-3 archive of
// patient folders whose legacy store is a journal: `kestrel -f -c ROOT` (the
// check), then `kestrel -f ROOT` (the migration), each a child process timed
// from start to exit, with its peak memory. Measured in the same run
// against the floor of what each must do at least: walking the archive's
// files, writing as much log as it wrote, running the journal's ingest tool,
// looking each folder up in the "patient.db" it makes, and for the
// migration the SQL of its folders on a raw ODBC connection. The ratio to
// the floor without the ingest tool and the lookups is shown beside, for
// comparison with earlier figures.
//
//   kestrel_bench [folders (20000)] [work folder (a fresh one in /tmp, removed after)]

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "base/code_page.h"
#include "kestrel/logging.h"
#include "kestrel/support/synthetic_archive.h"
#include "kestrel_bench/bench_machine.h"
#include "kestrel_bench/child_run.h"
#include "kestrel_bench/file_walk_floor.h"
#include "kestrel_bench/log_floor.h"
#include "kestrel_bench/patient_db_floor.h"
#include "kestrel_bench/sql_floor.h"

namespace {

namespace fs = boost::filesystem;
using namespace kestrel_bench;

const char kFloorInstance[] = "KESTRELFLOOR";

std::string MakeWorkFolder(int argc, char** argv) {
  if (argc > 2) {
    fs::create_directories(argv[2]);
    return fs::canonical(argv[2]).string();
  }
  char pattern[] = "/tmp/kestrel_bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a work folder");
  return pattern;
}

struct ToolRun {
  ChildRun child;
  LogVolume log;
  double log_floor = 0;
};

// One run of the upgrade tool, its log alone in the log folder.
ToolRun RunKestrel(const std::vector<std::string>& argv, const std::string& work,
                   const std::string& name) {
  const std::string log_dir = base::WideToUtf8(kes::GetLogDir());
  ClearFolder(log_dir);
  ToolRun run;
  run.child = RunChild(argv, work + "/" + name + ".out");
  run.log = MeasureFolder(log_dir);
  run.log_floor = WriteLogFloor(work + "/" + name + "_log_floor.log", run.log);
  return run;
}

// A floor's parts, named and summed.
struct Floor {
  std::string parts;
  double seconds = 0;
};

void PrintRun(const char* title, const ToolRun& run, int folders, const Floor& old_floor,
              const Floor& floor, double tool_seconds) {
  std::printf("%s: exit %d, %.2f s, %.0f folders/s, peak RSS %.1f MiB\n", title,
              run.child.exit_code, run.child.seconds, folders / run.child.seconds,
              run.child.peak_rss_kb / 1024.0);
  std::printf("  log: %.1f MiB in %lld lines (floor: %.2f s)\n", run.log.bytes / 1048576.0,
              run.log.lines, run.log_floor);
  std::printf("  ingest tool alone: %.2f s = %.0f%% of the run\n", tool_seconds,
              100 * tool_seconds / run.child.seconds);
  std::printf("  old floor = %s = %.2f s; ratio %.2f\n", old_floor.parts.c_str(),
              old_floor.seconds, run.child.seconds / old_floor.seconds);
  std::printf("  floor = %s = %.2f s; ratio %.2f\n", floor.parts.c_str(), floor.seconds,
              run.child.seconds / floor.seconds);
}

// The whole measurement in `work`; whether every run succeeded with the
// outcome the archive was generated for.
bool Run(int folders, const std::string& work) {
  const std::string winhost = work + "/winhost";
  const std::string root = work + "/archive";
  SetUpMachine(winhost, KESTREL_ODBCSYSINI_DIR, root, KESTREL_BIN_DIR);

  auto clock = std::chrono::steady_clock::now();
  const testing_support::SyntheticArchive archive =
      testing_support::GenerateJournalArchive(root, folders);
  std::printf("archive: %d patient folders (%d to migrate, %d to quarantine, %d empty), "
              "generated in %.2f s\n",
              archive.folders, archive.eligible, archive.quarantined, archive.empty,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - clock).count());

  const ArchiveWalk walk = WalkArchive(root);
  std::printf("floor (a) file walk: %ld folders, %ld entries stat'ed, %ld FILEDATA.TXT read: "
              "%.2f s\n",
              walk.patient_folders, walk.files, walk.file_data_read, walk.seconds);
  const ChildRun ingest = RunChild({std::string(KESTREL_BIN_DIR) +
                                        "/jrn_ingest_tool/jrn_ingest_tool.exe",
                                    "-p", root + "/.trq_data/jrndir", "-o", work + "/ingest"},
                                   work + "/ingest.out");
  std::printf("floor (d) ingest tool alone on the journal: exit %d, %.2f s\n",
              ingest.exit_code, ingest.seconds);
  const PatientDbLookups lookups = RunPatientDbLookups(work + "/ingest/patient.db", root);
  std::printf("floor (e) patient.db lookups: %ld folders, %ld rows: %.2f s\n", lookups.lookups,
              lookups.rows, lookups.seconds);

  const std::string kestrel = std::string(KESTREL_BIN_DIR) + "/kestrel";
  const ToolRun check = RunKestrel({kestrel, "-f", "-c", root}, work, "check");
  const ToolRun migration = RunKestrel({kestrel, "-f", root}, work, "migration");

  CreateServerInstance(kFloorInstance);
  const SqlFloor sql = RunSqlFloor(kFloorInstance, {archive.eligible, archive.quarantined,
                                                    archive.empty});
  std::printf("floor (b) SQL of the migration: %ld statements, %.2f s\n", sql.statements,
              sql.seconds);
  std::printf("\n");

  // Both runs convert the journal and look every folder up in the result.
  const double legacy_store = ingest.seconds + lookups.seconds;
  const Floor check_old{"walk + log", walk.seconds + check.log_floor};
  const Floor check_floor{"walk + log + ingest + lookups", check_old.seconds + legacy_store};
  PrintRun("check", check, archive.folders, check_old, check_floor, ingest.seconds);
  const Floor migration_old{"walk + SQL + log",
                            walk.seconds + sql.seconds + migration.log_floor};
  const Floor migration_floor{"walk + SQL + log + ingest + lookups",
                              migration_old.seconds + legacy_store};
  PrintRun("migration", migration, archive.folders, migration_old, migration_floor,
           ingest.seconds);

  const int patients = CountRows(kServerInstance, "QORA", "patient");
  const int histories = CountRows(kServerInstance, "Migration", "history");
  const bool ok = check.child.exit_code == 0 && migration.child.exit_code == 0 &&
                  patients == archive.eligible &&
                  histories == archive.eligible + archive.quarantined;
  std::printf("server: %d patients, %d history rows (%s)\n", patients, histories,
              ok ? "as generated" : "DIFFER from the generated archive");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Each figure shows as soon as it is measured, also when the output is a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string work;
  bool ok = false;
  try {
    const int folders = argc > 1 ? std::stoi(argv[1]) : 20000;
    work = MakeWorkFolder(argc, argv);
    ok = Run(folders, work);
  } catch (const std::exception& e) {
    std::cerr << "kestrel_bench: " << e.what() << "\n";
  }
  // A work folder of its own goes, whatever happened; one that was given
  // stays for a look at the logs, reports and databases.
  if (argc <= 2 && !work.empty()) {
    boost::system::error_code ignored;
    fs::remove_all(work, ignored);
  } else if (!work.empty()) {
    std::printf("work folder: %s\n", work.c_str());
  }
  return ok ? 0 : 1;
}
