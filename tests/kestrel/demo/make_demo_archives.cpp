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
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "kestrel/support/legacy_journal.h"
#include "kestrel/support/legacy_patient_table.h"
#include "kestrel/support/synthetic_archive.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::WriteFile;

constexpr int kJournalArchiveFolders = 30;

const char kDamagedFileData[] = "NUMERO without its section\r\n\x01\x02\x03";

void WriteImage(const fs::path& folder) { WriteFile(folder / "IMG00001.dcm", "image data"); }

// A folder below the root that is neither a bucket (X.KXM) nor in the
// server's layout: reported, never touched.
void WriteStrayRootFolder(const fs::path& root) { WriteFile(root / "Scans" / "scan01.tif", "scan"); }

void MakeTableArchive(const fs::path& root) {
  struct Folder {
    const char* numero;
    const char* nom;
    const char* prenom;
    const char* filedata;  // nullptr: none; "": the patient's own
    bool image;
  };
  const Folder folders[] = {
      {"P0000001", "Martin", "Alice", "", true},     // migrated
      {"P0000002", "Bernard", "Louis", "", true},    // migrated, with a photo
      {"M0000003", "M\xc3\xbcller", "J\xc3\xbcrgen", "", true},  // migrated
      {"P0000004", "Petit", "Marc", nullptr, true},  // quarantined: no FILEDATA.TXT
      {"P0000005", "Durand", "Anne", kDamagedFileData, true},  // quarantined: damaged
      {"P0000006", "Leroy", "Paul", nullptr, false},  // empty: only Thumbs.db
  };
  std::vector<testing_support::LegacyTablePatient> rows;
  for (const Folder& f : folders) {
    rows.push_back(testing_support::MakeTablePatient(f.numero, f.nom, f.prenom, "19800102"));
    const fs::path folder = root / (std::string(1, f.numero[0]) + ".KXM") / f.numero;
    fs::create_directories(folder);
    if (f.image) {
      WriteImage(folder);
    } else {
      WriteFile(folder / "Thumbs.db", "thumbnails");
    }
    if (f.filedata != nullptr) {
      WriteFile(folder / "FILEDATA.TXT",
                *f.filedata ? f.filedata : testing_support::FileDataText(f.numero, f.nom, f.prenom));
    }
  }
  WriteFile(root / "P.KXM" / "P0000002" / "PQPAT.JPG", "photo");
  testing_support::WriteLegacyPatientTable(root.string(), rows);
  WriteStrayRootFolder(root);
}

void MakeJournalArchive(const fs::path& root) {
  std::vector<testing_support::LegacyPatientRow> patients;
  std::vector<testing_support::LegacyDirRow> dirs;
  testing_support::GenerateArchiveFolders(
      root.string(), kJournalArchiveFolders,
      {[&patients](const testing_support::LegacyPatientRow& row) { patients.push_back(row); },
       [&dirs](const testing_support::LegacyDirRow& row) { dirs.push_back(row); }});
  fs::create_directories(root / ".trq_data" / "jrndir");
  testing_support::WriteLegacyJournal((root / ".trq_data" / "jrndir" / "patients.jrn").string(),
                                      patients, dirs);
  // Folders the journal does not know: without "FILEDATA.TXT", and with a
  // damaged one.
  const fs::path unknown = root / "Z.KXM" / "Z0000900";
  WriteImage(unknown);
  const fs::path damaged = root / "Z.KXM" / "Z0000901";
  WriteImage(damaged);
  WriteFile(damaged / "FILEDATA.TXT", kDamagedFileData);
  WriteStrayRootFolder(root);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_demo_archives FOLDER\n";
    return 2;
  }
  try {
    const fs::path folder = argv[1];
    MakeTableArchive(folder / "table_archive");
    MakeJournalArchive(folder / "journal_archive");
  } catch (const std::exception& e) {
    std::cerr << "make_demo_archives: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
