/*
 * Writes synthetic patient archives to disk and sends each legacy row to a caller's sink as it is
 * made. GenerateArchiveFolders does the folder work and counts the outcomes. GenerateArchive
 * routes its rows straight into a patient database writer and commits once at the end.
 * GenerateJournalArchive instead collects the rows and writes a single journal.
 */
#include "kestrel/support/synthetic_archive.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "kestrel/support/legacy_journal.h"
#include "kestrel/support/legacy_patient_db.h"

namespace testing_support {

namespace {

namespace fs = boost::filesystem;

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Only the flush is checked, which also reports a failed open or write on the same stream.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

std::string SyntheticFolderName(int i) {
  char name[16];
  // The letter comes from i % 26 and i is zero-padded to seven digits: i = 27 gives "B0000027".
  std::snprintf(name, sizeof(name), "%c%07d", 'A' + i % 26, i);
  return name;
}

std::string FileDataText(const std::string& numero, const std::string& nom,
                         const std::string& prenom) {
  return "[Patient file]\r\nNUMERO=" + numero + "\r\nNOM=" + nom + "\r\nPRENOM=" + prenom + "\r\n";
}

SyntheticArchive GenerateArchive(const std::string& root, const std::string& db_path,
                                 int folders) {
  const fs::path db_folder = fs::path(db_path).parent_path();
  // A bare file name has an empty parent, which is not created.
  if (!db_folder.empty()) fs::create_directories(db_folder);
  // Rows go to the database as they are made, so that the generator's own
  // memory does not grow with the archive.
  LegacyPatientDbWriter writer(db_path);
  const SyntheticArchive archive = GenerateArchiveFolders(
      root, folders,
      {[&writer](const LegacyPatientRow& row) { writer.Add(row); },
       [&writer](const LegacyDirRow& row) { writer.Add(row); }});
  writer.Commit();
  return archive;
}

SyntheticArchive GenerateJournalArchive(const std::string& root, int folders) {
  std::vector<LegacyPatientRow> patients;
  std::vector<LegacyDirRow> dirs;
  const SyntheticArchive archive = GenerateArchiveFolders(
      root, folders,
      {[&patients](const LegacyPatientRow& row) { patients.push_back(row); },
       [&dirs](const LegacyDirRow& row) { dirs.push_back(row); }});
  const fs::path journal_dir = fs::path(root) / ".trq_data" / "jrndir";
  fs::create_directories(journal_dir);
  WriteLegacyJournal((journal_dir / "patients.jrn").string(), patients, dirs);
  return archive;
}

SyntheticArchive GenerateArchiveFolders(const std::string& root, int folders,
                                        const LegacyRowSink& sink) {
  SyntheticArchive archive;
  fs::create_directories(fs::path(root) / ".trq_data");
  int key = 0;
  // Keys start at 1 and rise across all rows; each patient row is paired with a folder row of the
  // same key holding the folder's bucket path.
  auto add_row = [&](const std::string& name, const std::string& last_name) {
    sink.patient(MakeLegacyPatient(++key, name, last_name, "Jane", "1980-01-02"));
    sink.dir(LegacyDirRow{key, LegacyDirPath(std::string(1, name[0]) + ".KXM/" + name), 1});
  };
  for (int i = 0; i < folders; ++i) {
    const std::string name = SyntheticFolderName(i);
    const fs::path dir = fs::path(root) / (std::string(1, name[0]) + ".KXM") / name;
    fs::create_directories(dir);
    ++archive.folders;
    // The empty test comes first, so i = 3 gets no row, image or photo, whatever the later rules
    // say.
    if (i % 100 == 3) {
      Write(dir / "Thumbs.db", "thumbs");
      ++archive.empty;
      continue;
    }
    Write(dir / "IMG00001.dcm", "image of " + name);
    if (i % 3 == 0) Write(dir / "PQPAT.JPG", "photo of " + name);
    // Trace from i = 0: i = 0 has only FILEDATA.TXT, i = 1 takes keys 1 and 2 (same patient), i =
    // 2 takes keys 3 and 4 (Doe and Roe), i = 3 is empty, and i = 4 takes key 5.
    if (i % 50 == 2) {
      add_row(name, "Doe");
      add_row(name, "Roe");
      archive.live_patients += 2;
      ++archive.quarantined;
    } else if (i % 50 == 1) {
      add_row(name, "Doe");
      add_row(name, "Doe");
      archive.live_patients += 2;
      ++archive.eligible;
    } else if (i % 10 == 0) {
      // These folders add no live patient, since that count comes from rows only.
      Write(dir / "FILEDATA.TXT", FileDataText(name, "Doe", "Jane"));
      ++archive.eligible;
    } else {
      add_row(name, "Doe");
      ++archive.live_patients;
      ++archive.eligible;
    }
  }
  return archive;
}

}  // namespace testing_support
