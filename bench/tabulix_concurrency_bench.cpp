// Several workstations calling the patient-table tool at once on a large
// table: 8 writers each adding 50 patients, one run per add, while 4 loops
// run "-g" and "-s". Every add must succeed; the longest runs show how long
// a run waited for the table in the worst case.
//
//   tabulix_concurrency_bench [patients (100000)] [work folder (a fresh one in /tmp)]

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "tabulix_bench_support.h"

namespace {

constexpr int kWriters = 8;
constexpr int kAddsPerWriter = 50;
constexpr int kReaderLoops = 4;

struct Tally {
  std::mutex mutex;
  int runs = 0;
  int failures = 0;
  double longest = 0;

  void Add(const tabulix_bench::ToolRun& run) {
    std::lock_guard<std::mutex> guard(mutex);
    ++runs;
    if (run.exit_code != 0) ++failures;
    longest = std::max(longest, run.seconds);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string work = tabulix_bench::MakeWorkFolder(argc, argv, 2);
  const std::string program = std::string(TABULIX_PATH);
  try {
    tabulix_bench::CreateTable(work, patients);
    setenv("HV_TABULIX", (work + "/PATIENTS.DBF").c_str(), 1);
    setenv("WINHOST_ROOT", (work + "/winhost").c_str(), 1);
    // The first open writes every patient file; that is no part of this.
    if (tabulix_bench::RunTool(program, {"-i"}).exit_code != 0) throw std::runtime_error("-i failed");

    Tally adds, reads;
    std::atomic<int> writers_left{kWriters};
    const auto start = tabulix_bench::Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
      threads.emplace_back([&, w] {
        for (int i = 0; i < kAddsPerWriter; ++i) {
          adds.Add(tabulix_bench::RunTool(program, {"-a", "Writer" + std::to_string(w), std::to_string(i), "",
                                                    "", "19900101", "", "", "", "", "", "", "", "", ""}));
        }
        --writers_left;
      });
    }
    for (int r = 0; r < kReaderLoops; ++r) {
      threads.emplace_back([&, r] {
        for (int i = 0; writers_left > 0; ++i) {
          char number[16];
          std::snprintf(number, sizeof number, "%c%07d", 'A' + (r + i) % 26, (r + i) % 26 + 26);
          reads.Add(tabulix_bench::RunTool(program, i % 2 == 0 ? std::vector<std::string>{"-g", number}
                                                                : std::vector<std::string>{"-s", "Martin"}));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    std::printf("%d patients, %d writers x %d adds, %d reader loops: %.1f s\n", patients, kWriters,
                kAddsPerWriter, kReaderLoops, tabulix_bench::Seconds(start));
    std::printf("adds:  %d of %d succeeded, longest run %.2f s\n", adds.runs - adds.failures, adds.runs,
                adds.longest);
    std::printf("reads: %d of %d succeeded, longest run %.2f s\n", reads.runs - reads.failures, reads.runs,
                reads.longest);
    if (argc <= 2) boost::filesystem::remove_all(work);
    return adds.failures == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "tabulix_concurrency_bench: " << e.what() << std::endl;
    if (argc <= 2) boost::filesystem::remove_all(work);
    return 1;
  }
}
