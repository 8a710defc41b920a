// make_demo_archives FOLDER: writes the two sample archives of `make demo`
// into FOLDER, with the test suite's own writers of legacy stores:
//
//   FOLDER/table_archive    generation 1: the dBASE patient table at the
//                           root, each patient's "FILEDATA.TXT" in its folder
//   FOLDER/journal_archive  generation 3: ".trq_data" with the patient
//                           journal in ".trq_data/jrndir"
//
// Each holds folders of every outcome a run reports: migrated, quarantined
// (no "FILEDATA.TXT", a damaged one, a folder the legacy store does not
// know), empty, and a root-level folder that is no patient bucket.

#include <exception>
#include <iostream>

#include <boost/filesystem/path.hpp>

#include "kestrel/support/sample_archives.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_demo_archives FOLDER\n";
    return 2;
  }
  try {
    const boost::filesystem::path folder = argv[1];
    testing_support::MakeTableArchive(folder / "table_archive");
    testing_support::MakeJournalArchive(folder / "journal_archive");
  } catch (const std::exception& e) {
    std::cerr << "make_demo_archives: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
