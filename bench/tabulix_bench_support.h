#pragma once

// What the tabulix benchmarks share: a large patient table made quickly,
// and runs of the tool as whole processes.

#include <chrono>
#include <string>
#include <vector>

namespace tabulix_bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since);

// A fresh folder in /tmp, or the one given as argument `index` of the
// command line (made when missing).
std::string MakeWorkFolder(int argc, char** argv, int index);

// "PATIENTS.DBF" with its index and memo file in `folder`: `patients`
// rows, every tenth patient named Martin; numbers are a letter and the
// row's number.
void CreateTable(const std::string& folder, int patients);

struct ToolRun {
  double seconds = 0;  // from start to exit
  int exit_code = -1;  // -1 when it did not exit normally
};

// Runs the tool with its output discarded.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace tabulix_bench
