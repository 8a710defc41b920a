/*
 * Parses the two-option ingest command line and prints the two kinds of error report. The parser
 * only fills `error`; the caller hands that text to ReportBadArgs, which adds the usage line, or
 * to ReportFailure for a run that went wrong later.
 */
#include "ingest_args/ingest_args.h"

#include <iostream>

namespace ingest {

bool ParseIngestArgs(int argc, const char* const* argv, IngestArgs& args, std::string& error) {
  bool have_input = false;
  bool have_output = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option != "-p" && option != "-o") {
      error = "unknown argument '" + option + "'";
      return false;
    }
    // Binds to the flag of the option at hand, so a single check catches both a repeated -p and a
    // repeated -o.
    bool& seen = option == "-p" ? have_input : have_output;
    if (seen) {
      error = option + " given twice";
      return false;
    }
    // An empty next argument also counts as a missing value, so "-p ''" fails here just as a -p at
    // the very end does.
    if (i + 1 == argc || std::string(argv[i + 1]).empty()) {
      error = option + " needs a folder";
      return false;
    }
    seen = true;
    (option == "-p" ? args.input : args.output) = argv[++i];
  }
  if (!have_input || !have_output) {
    // When both options are missing, the message names -p.
    error = have_input ? "-o is missing" : "-p is missing";
    return false;
  }
  return true;
}

int ReportBadArgs(const std::string& tool, const std::string& problem) {
  std::cerr << tool << ": " << problem << "\n"
            << "usage: " << tool << " -p <input folder> -o <output folder>\n";
  return 2;
}

int ReportFailure(const std::string& tool, const std::string& problem) {
  std::cerr << tool << ": " << problem << "\n";
  return 1;
}

}  // namespace ingest
