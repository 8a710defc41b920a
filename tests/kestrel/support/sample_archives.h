#pragma once

// Archives with folders of every outcome a migration reports, written with
// the test suite's writers of legacy stores, for the project's own stand-ins
// of the ingest tools: the sample archives of `make demo` and the archives
// of the interrupted-migration tests.

#include <map>
#include <set>
#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

struct SampleArchive {
  // Each patient folder (relative to the root, '/' between the elements)
  // with the status a complete migration gives it: 0 created, 2 empty,
  // 3 / 4 / 7 quarantined.
  std::map<std::string, int> outcomes;
  // The created folders whose patient gets the folder's photo
  // ("PQPAT.JPG"), which the migration moves into the folder's ".data".
  std::set<std::string> photos;
  // The patients the legacy store counts.
  int live_patients = 0;
};

// Generation 1: the dBASE patient table at the root and each patient's
// "FILEDATA.TXT" in its folder, in the ANSI code page. Folder i (numbered from 1, its bucket the
// first letter) is, by i % 6: 1 created, 2 created with a photo, 3 created
// (a name beyond ASCII), 4 without "FILEDATA.TXT", 5 with a damaged one,
// 0 empty. Also a root-level folder "Scans" that is no patient bucket.
SampleArchive MakeTableArchive(const boost::filesystem::path& root, int folders = 6);

// Generation 3: the folders of GenerateArchiveFolders with their rows as
// the journal in ".trq_data/jrndir", split over `journal_files` files, and
// two folders the journal does not know (Z.KXM/Z0000900 without
// "FILEDATA.TXT", Z.KXM/Z0000901 with a damaged one), and "Scans".
SampleArchive MakeJournalArchive(const boost::filesystem::path& root, int folders = 30,
                                 int journal_files = 1);

}  // namespace testing_support
