#pragma once

// The command line both ingest tools take: -p <input folder> -o <output
// folder>, each given once, in either order.

#include <string>

namespace ingest {

struct IngestArgs {
  std::string input;   // -p
  std::string output;  // -o
};

// False with `error` set when an option is missing, repeated, unknown or
// has no value.
bool ParseIngestArgs(int argc, const char* const* argv, IngestArgs& args, std::string& error);

// Prints "<tool>: <problem>" and the usage line to standard error; returns
// the exit code of a bad command line (2).
int ReportBadArgs(const std::string& tool, const std::string& problem);

// Prints "<tool>: <problem>" to standard error; returns the exit code of a
// failed run (1).
int ReportFailure(const std::string& tool, const std::string& problem);

}  // namespace ingest
