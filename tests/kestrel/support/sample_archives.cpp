/*
 * Builds sample archives on disk for migration tests and returns the outcome each patient folder
 * should get. MakeTableArchive writes each folder and its legacy table row itself, cycling through
 * folder kinds by number. MakeJournalArchive lets GenerateArchiveFolders make the folders and
 * collects the rows it hands out. It writes those rows as one or several journal files, then
 * recomputes the expected outcomes from the same modular rules. Both add a root-level "Scans"
 * folder that gets no entry in the outcomes.
 */
#include "kestrel/support/sample_archives.h"

#include <cstdio>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "base/code_page.h"
#include "kestrel/support/legacy_journal.h"
#include "kestrel/support/legacy_patient_table.h"
#include "kestrel/support/synthetic_archive.h"
#include "support/temp_dir.h"

namespace testing_support {

namespace {

namespace fs = boost::filesystem;

// Starts with a NUMERO line but lacks the section header that FileDataText writes, and ends in
// non-text bytes; folders holding it are expected to get status 4.
const char kDamagedFileData[] = "NUMERO without its section\r\n\x01\x02\x03";

void WriteImage(const fs::path& folder) { WriteFile(folder / "IMG00001.dcm", "image data"); }

// A folder below the root that is neither a bucket (X.KXM) nor in the
// server's layout: reported, never touched.
void WriteStrayRootFolder(const fs::path& root) { WriteFile(root / "Scans" / "scan01.tif", "scan"); }

// The bucket path of a folder name: its first character plus ".KXM", e.g. "P0000001" gives
// "P.KXM/P0000001". This is the key used in outcomes and photos.
std::string Bucketed(const std::string& name) { return name.substr(0, 1) + ".KXM/" + name; }

}  // namespace

SampleArchive MakeTableArchive(const fs::path& root, int folders) {
  enum Kind { kEmpty, kCreated, kPhoto, kNonAscii, kNoFileData, kDamaged };
  SampleArchive archive;
  std::vector<LegacyTablePatient> rows;
  for (int n = 1; n <= folders; ++n) {
    // Kinds repeat every six folders in enum order from 0, so n = 6 is kEmpty and n = 2 is kPhoto;
    // the default of 6 folders gives one of each.
    const Kind kind = static_cast<Kind>(n % 6);
    char numero[16];
    // Non-ASCII patients get 'M' and all others 'P', so n = 3 is "M0000003" in bucket M.KXM while
    // n = 1 is "P0000001".
    std::snprintf(numero, sizeof(numero), "%c%07d", kind == kNonAscii ? 'M' : 'P', n);
    const std::string nom = kind == kNonAscii ? "M\xc3\xbcller" : "Doe";
    const std::string prenom = kind == kNonAscii ? "J\xc3\xbcrgen" : "Jane";
    // Every folder gets a table row, the empty one included, which is why live_patients equals
    // folders below.
    rows.push_back(MakeTablePatient(numero, nom, prenom, "19800102"));
    const fs::path folder = root / Bucketed(numero);
    fs::create_directories(folder);
    std::string file_data = FileDataText(numero, nom, prenom);
    int outcome = 0;
    switch (kind) {
      case kEmpty:
        WriteFile(folder / "Thumbs.db", "thumbnails");
        outcome = 2;
        break;
      case kPhoto:
        WriteFile(folder / "PQPAT.JPG", std::string("photo of ") + numero);
        file_data += "PHOTO=1\r\n";
        archive.photos.insert(Bucketed(numero));
        break;
      case kNoFileData:
        file_data.clear();
        outcome = 3;
        break;
      case kDamaged:
        file_data = kDamagedFileData;
        outcome = 4;
        break;
      default:
        break;
    }
    if (kind != kEmpty) WriteImage(folder);
    // The legacy software writes the file in the ANSI code page.
    if (kind != kEmpty && kind != kNoFileData) {
      WriteFile(folder / "FILEDATA.TXT", base::WideToAnsi(base::Utf8ToWide(file_data)));
    }
    archive.outcomes[Bucketed(numero)] = outcome;
  }
  WriteLegacyPatientTable(root.string(), rows);
  archive.live_patients = folders;
  WriteStrayRootFolder(root);
  return archive;
}

SampleArchive MakeJournalArchive(const fs::path& root, int folders, int journal_files) {
  std::vector<LegacyPatientRow> patients;
  std::vector<LegacyDirRow> dirs;
  const SyntheticArchive made = GenerateArchiveFolders(
      root.string(), folders,
      {[&patients](const LegacyPatientRow& row) { patients.push_back(row); },
       [&dirs](const LegacyDirRow& row) { dirs.push_back(row); }});
  const fs::path journal_dir = root / ".trq_data" / "jrndir";
  fs::create_directories(journal_dir);
  if (journal_files <= 1) {
    WriteLegacyJournal((journal_dir / "patients.jrn").string(), patients, dirs);
  } else {
    // Each file holds every journal_files-th patient with its folders.
    for (int file = 0; file < journal_files; ++file) {
      std::vector<LegacyPatientRow> part;
      std::vector<LegacyDirRow> part_dirs;
      for (const LegacyPatientRow& row : patients) {
        // Splits by pt_key modulo the file count. With 3 files, keys 3 and 6 go to "patients0.jrn"
        // and key 4 to "patients1.jrn", and folder rows follow their patient's key.
        if (row.pt_key % journal_files == file) part.push_back(row);
      }
      for (const LegacyDirRow& row : dirs) {
        if (row.pt_key % journal_files == file) part_dirs.push_back(row);
      }
      WriteLegacyJournal((journal_dir / ("patients" + std::to_string(file) + ".jrn")).string(),
                         part, part_dirs);
    }
  }

  SampleArchive archive;
  for (int i = 0; i < folders; ++i) {
    // The rules of GenerateArchiveFolders.
    const int outcome = i % 100 == 3 ? 2 : i % 50 == 2 ? 7 : 0;
    // Checked in the generator's order: i = 3 or 103 is empty (2), and i = 2 or 52 holds rows of
    // two patients (7). Since i % 100 == 3 implies i % 50 == 3, the two never overlap.
    archive.outcomes[Bucketed(SyntheticFolderName(i))] = outcome;
    // Read from the journal, which finds the photo; "FILEDATA.TXT" does not
    // say there is one.
    if (outcome == 0 && i % 3 == 0 && i % 10 != 0) {
      // So i = 6 is listed, but i = 30 (no journal row) and i = 102 (quarantined) are not.
      archive.photos.insert(Bucketed(SyntheticFolderName(i)));
    }
  }
  archive.live_patients = made.live_patients;

  // Folders the journal does not know: without "FILEDATA.TXT", and with a
  // damaged one.
  const fs::path unknown = root / "Z.KXM" / "Z0000900";
  // Generated names take their letter from i % 26, so folder 900 would be "Q0000900"; these Z
  // names cannot clash with a generated folder.
  WriteImage(unknown);
  archive.outcomes["Z.KXM/Z0000900"] = 3;
  const fs::path damaged = root / "Z.KXM" / "Z0000901";
  WriteImage(damaged);
  WriteFile(damaged / "FILEDATA.TXT", kDamagedFileData);
  archive.outcomes["Z.KXM/Z0000901"] = 4;
  WriteStrayRootFolder(root);
  return archive;
}

}  // namespace testing_support
