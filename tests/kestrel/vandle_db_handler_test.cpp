/*
 * Tests for the legacy patient database handler. Each test builds an archive folder in a temporary
 * directory and a SQLite patient database beside it, opens a handler on that pair, and checks what
 * the handler returns. The checks cover folder lookups, row conversion, photo paths for each
 * archive generation, patient counts and how failures are reported. The integer results of
 * Validate and GetPatient are compared as plain numbers. After a failing call, ReadFailedOnMachine
 * tells a read the machine failed (disk, lock, damage) from a row whose data could not be
 * converted.
 */
#include "kestrel/vandle_db_handler.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "kestrel/sqlite_read_fault.h"
#include "kestrel/support/legacy_patient_db.h"
#include "kestrel/vandle_patient_row.h"
#include "kestrel/support/log_capture.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::LegacyDirPath;
using testing_support::LegacyDirRow;
using testing_support::LegacyPatientRow;
using testing_support::MakeLegacyPatient;
using testing_support::ScopedLogCapture;
using testing_support::SystemUtf8;
using testing_support::SystemWide;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::WriteLegacyPatientDb;

// An archive of the given generation with its "patient.db" beside it.
class VandleDbTest : public ::testing::Test {
 protected:
  // Sets root_ and db_path_, so it must run before OpenHandler. Passing true adds the
  // .trq_data/.version_4.4 folder; the photo tests show that this folder makes the handler use the
  // generation 4 photo layout instead of the generation 3 one.
  void MakeArchive(bool generation4) {
    root_ = temp_.Utf8("Archive");
    fs::create_directories(root_ + "/.trq_data");
    if (generation4) fs::create_directories(root_ + "/.trq_data/.version_4.4");
    db_path_ = temp_.Utf8("patient.db");
  }

  // Rewrites the database file at db_path_ and then opens a handler on it. The open check is
  // EXPECT, not ASSERT, so a failed open is reported but the test still runs. Tests that call this
  // in a loop replace the same file each time.
  std::unique_ptr<kes::VandlePatientDbHandler> OpenHandler(
      const std::vector<LegacyPatientRow>& patients, const std::vector<LegacyDirRow>& dirs) {
    WriteLegacyPatientDb(db_path_, patients, dirs);
    auto handler = std::make_unique<kes::VandlePatientDbHandler>(db_path_, root_);
    EXPECT_TRUE(handler->Open());
    return handler;
  }

  // Owns the temporary directory. root_ and db_path_ stay empty until MakeArchive runs.
  TempDir temp_;
  std::string root_;
  std::string db_path_;
};

// Each folder has its own mix of rows. P0 has no folder row. P2 has two identical patients, and P3
// has two that differ only in the case of the last name. P4 has one live and one deleted patient.
// In P5, the second patient's guid is NULL.
TEST_F(VandleDbTest, StatusOfTheFolderRows) {
  MakeArchive(false);
  std::vector<LegacyPatientRow> patients = {
      MakeLegacyPatient(1, "P1", "Doe", "John", "1980-01-02"),
      MakeLegacyPatient(2, "P2", "Roe", "Ann", "1970-05-06"),
      MakeLegacyPatient(3, "P2", "Roe", "Ann", "1970-05-06"),
      MakeLegacyPatient(4, "P3", "Poe", "Ed", "1960-01-01"),
      MakeLegacyPatient(5, "P3", "poe", "Ed", "1960-01-01"),
      MakeLegacyPatient(6, "P4", "Live", "One", "1990-01-01"),
      MakeLegacyPatient(7, "P4", "Gone", "Two", "1991-01-01"),
      MakeLegacyPatient(8, "P5", "Good", "Row", "1990-01-01"),
      MakeLegacyPatient(9, "P5", "Good", "Row", "1990-01-01"),
  };
  // Index 6 is pt_key 7 ("Gone"). Marking it deleted leaves P4 with a single live patient, so P4
  // resolves cleanly to key 6.
  patients[6].vnum = -1;
  // Index 8 is pt_key 9 in P5. Its NULL guid makes the row fail conversion, which gives result 9
  // while ReadFailedOnMachine stays false.
  patients[8].guid = boost::none;
  std::vector<LegacyDirRow> dirs;
  const std::pair<int, const char*> folders[] = {{1, "P.KXM/P1"}, {2, "P.KXM/P2"},
                                                 {3, "P.KXM/P2"}, {4, "P.KXM/P3"},
                                                 {5, "P.KXM/P3"}, {6, "P.KXM/P4"},
                                                 {7, "P.KXM/P4"}, {8, "P.KXM/P5"},
                                                 {9, "P.KXM/P5"}};
  // The third field is the folder row's active flag. Every folder here is active, so only the
  // patient rows decide the outcome.
  for (const auto& f : folders) dirs.push_back({f.first, LegacyDirPath(f.second), 1});
  auto handler = OpenHandler(patients, dirs);

  struct Case {
    const char* folder;
    int validate;
    int get_patient;
    int first_key;  // 0: record untouched
  };
  // For example, P3's keys 4 and 5 differ only in "Poe"/"poe" and give 7 from both calls, yet the
  // patient is still filled from key 4. P2's exact duplicates give 6 instead. A folder with no row
  // (P0) gives 0 from Validate but 5 from GetPatient.
  const Case cases[] = {
      {"P.KXM/P0", 0, 5, 0}, {"P.KXM/P1", 0, 0, 1}, {"P.KXM/P2", 6, 6, 2},
      {"P.KXM/P3", 7, 7, 4}, {"P.KXM/P4", 0, 0, 6}, {"P.KXM/P5", 9, 9, 0},
      // The prepared lookup serves the next folder after a failed one.
      {"P.KXM/P2", 6, 6, 2},
  };
  for (const Case& c : cases) {
    const std::wstring folder = temp_.Wide(std::string("Archive/") + c.folder);
    EXPECT_EQ(handler->Validate(folder), c.validate) << c.folder;
    kes::VandlePatient patient;
    // A marker value: if it survives, GetPatient did not write the record at all.
    patient.town = "untouched";
    EXPECT_EQ(handler->GetPatient(folder, patient), c.get_patient) << c.folder;
    // A row that cannot be converted is the data's fault, not the machine's.
    EXPECT_FALSE(handler->ReadFailedOnMachine()) << c.folder;
    if (c.first_key == 0) {
      EXPECT_EQ(patient.town, "untouched") << c.folder;
      continue;
    }
    EXPECT_EQ(patient.pt_key, c.first_key) << c.folder;
    // The filled record carries the folder as UTF-8. Photo is empty because no PQPAT.JPG exists in
    // this generation 3 archive.
    EXPECT_EQ(patient.active_path, temp_.Utf8(std::string("Archive/") + c.folder));
    EXPECT_EQ(patient.photo, "");
    EXPECT_EQ(patient.town, "");
  }
}

// Checks how database columns map into VandlePatient: NULL text becomes an empty string, non-ASCII
// UTF-8 bytes pass through unchanged, and CR/LF in comments is kept.
TEST_F(VandleDbTest, RowConversion) {
  MakeArchive(false);
  // Only the key, guid and vnum are set, so every other column of this row is NULL.
  LegacyPatientRow bare;
  bare.pt_key = 1;
  bare.guid = std::string("g1");
  bare.vnum = 3;
  LegacyPatientRow no_vnum = MakeLegacyPatient(2, "P2", "A", "B", "2000-01-01");
  no_vnum.vnum = boost::none;
  LegacyPatientRow full = MakeLegacyPatient(3, "P3", "Dupr\xC3\xA9", "Ana", "1980-02-29");
  full.rivo_patient_id = std::string("R3");
  full.comments = std::string("a\r\nb");
  full.last_name_ideograms = std::string("\xE6\x9D\x9C");
  auto handler = OpenHandler({bare, no_vnum, full}, {{1, LegacyDirPath("P.KXM/P1"), 1},
                                                     {2, LegacyDirPath("P.KXM/P2"), 1},
                                                     {3, LegacyDirPath("P.KXM/P3"), 1}});
  std::vector<kes::VandlePatient> rows;
  // GetPatientsByDir adds the folder's patients to the vector it is given. The second call below
  // shows it does not clear the vector first.
  ASSERT_TRUE(handler->GetPatientsByDir(temp_.Wide("Archive/P.KXM/P1"), rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].pt_key, 1);
  EXPECT_EQ(rows[0].guid, "g1");
  EXPECT_EQ(rows[0].vnum, 3);
  EXPECT_EQ(rows[0].ctime, "");
  EXPECT_EQ(rows[0].last_name, "");
  EXPECT_EQ(rows[0].last_name_ideograms, "");

  // Appended, not replaced.
  ASSERT_TRUE(handler->GetPatientsByDir(temp_.Wide("Archive/P.KXM/P3"), rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].last_name, "Dupr\xC3\xA9");
  EXPECT_EQ(rows[1].rivo_patient_id, "R3");
  EXPECT_EQ(rows[1].comments, "a\r\nb");
  EXPECT_EQ(rows[1].last_name_ideograms, "\xE6\x9D\x9C");
  // Neither field is set in this test, so both values come from the row MakeLegacyPatient writes.
  EXPECT_EQ(rows[1].ctime, "2015-03-04 05:06:07");
  EXPECT_EQ(rows[1].sex, "female");

  // SQLite's "vnum!=-1" passes over a NULL vnum, so the folder query never
  // meets it; the row conversion itself refuses it.
  ASSERT_TRUE(handler->GetPatientsByDir(temp_.Wide("Archive/P.KXM/P2"), rows));
  EXPECT_EQ(rows.size(), 2u);
  // A separate soci session reads the view straight into a VandlePatient. This tests the row
  // conversion alone, without the handler's queries.
  soci::session session(soci::sqlite3, db_path_);
  kes::VandlePatient patient;
  patient.photo = "old photo";
  patient.active_path = "kept";
  // Photo is a column of the view, so its NULL overwrites "old photo" with "". active_path is not
  // read from the row, so "kept" stays.
  session << "SELECT * FROM v$internal_patient WHERE pt_key=3", soci::into(patient);
  EXPECT_EQ(patient.photo, "");
  EXPECT_EQ(patient.active_path, "kept");
  try {
    session << "SELECT * FROM v$internal_patient WHERE pt_key=2", soci::into(patient);
    ADD_FAILURE() << "a NULL vnum was read";
  } catch (const soci::soci_error& e) {
    EXPECT_NE(std::string(e.what()).find("Null value not allowed for vNum"), std::string::npos)
        << e.what();
  }
}

// Only a read that the machine failed may succeed on a later run: SQLite's
// I/O, disk-full, cannot-open, busy, locked and out-of-memory results, and
// damage to the file (which was whole when it was opened), in the folder
// query and the photo query alike.
TEST_F(VandleDbTest, ReadFailuresOfTheMachineAreToldFromTheRows) {
  // Extended result codes such as SQLITE_IOERR_READ count as machine failures in the same way as
  // their primary code. SQLITE_ERROR and the NOT NULL constraint code do not count.
  const std::pair<int, bool> results[] = {
      {SQLITE_IOERR, true},    {SQLITE_IOERR_READ, true},  {SQLITE_IOERR_SHMLOCK, true},
      {SQLITE_FULL, true},     {SQLITE_CANTOPEN, true},    {SQLITE_BUSY, true},
      {SQLITE_LOCKED, true},   {SQLITE_NOMEM, true},       {SQLITE_CORRUPT, true},
      {SQLITE_NOTADB, true},   {SQLITE_ERROR, false},      {SQLITE_CONSTRAINT_NOTNULL, false},
  };
  for (const auto& r : results) {
    EXPECT_EQ(kes::IsMachineReadFailure(soci::sqlite3_soci_error("failed", r.first)), r.second)
        << r.first;
  }
  // Errors that are not SQLite errors, or that come from conversion, are never classed as machine
  // failures.
  EXPECT_FALSE(kes::IsMachineReadFailure(soci::soci_error("Null value not allowed for guid")));
  EXPECT_FALSE(kes::IsMachineReadFailure(std::runtime_error("the database is not open")));

  // The disk of an open database goes away, and comes back.
  MakeArchive(true);
  // The fault is installed before the handler opens the file. SetSqliteReadFault then switches it
  // on and off while the same connection stays open.
  kes::InstallSqliteReadFault("patient.db");
  LegacyPatientRow patient = MakeLegacyPatient(1, "P1", "Doe", "John", "1980-01-02");
  patient.photo = std::string("p.jpg");
  auto handler = OpenHandler({patient}, {{1, LegacyDirPath("P.KXM/P1"), 1}});
  const std::wstring folder = temp_.Wide("Archive/P.KXM/P1");
  // Its destructor switches the fault off on every way out of this test, so an active fault cannot
  // carry into later tests.
  struct FaultOff {
    ~FaultOff() { kes::SetSqliteReadFault(false); }
  } fault_off;
  kes::SetSqliteReadFault(true);
  ScopedLogCapture log;
  // While the fault is on, all three reads fail and each one sets ReadFailedOnMachine. The logged
  // error carries SQLite's "disk I/O error" text.
  EXPECT_EQ(handler->Validate(folder), 9);
  EXPECT_TRUE(handler->ReadFailedOnMachine());
  kes::VandlePatient row;
  EXPECT_EQ(handler->GetPatient(folder, row), 9);
  EXPECT_TRUE(handler->ReadFailedOnMachine());
  std::string name;
  EXPECT_FALSE(handler->FindPatientPhotoName(1, name));
  EXPECT_TRUE(handler->ReadFailedOnMachine());
  EXPECT_TRUE(log.HasLine("ERROR", "Operate database failed.", "disk I/O error"));

  // The same open handler reads again without reopening. A successful read clears the flag.
  kes::SetSqliteReadFault(false);
  EXPECT_EQ(handler->GetPatient(folder, row), 0);
  EXPECT_FALSE(handler->ReadFailedOnMachine());
  EXPECT_EQ(row.pt_key, 1);
  EXPECT_NE(row.photo.find("p.jpg"), std::string::npos);

  // The file of an open database is cut to half.
  testing_support::CutInHalf(db_path_);
  EXPECT_EQ(handler->GetPatient(folder, row), 9);
  EXPECT_TRUE(handler->ReadFailedOnMachine());
  EXPECT_TRUE(log.HasLine("ERROR", "Operate database failed.", "malformed"));
}

// ToLookupPath replaces the root with %AR% only when the path starts with the root and the next
// character is a separator. The separators after the root become backslashes. Any other path is
// returned unchanged.
TEST_F(VandleDbTest, LookupPath) {
  MakeArchive(false);
  kes::VandlePatientDbHandler handler(db_path_, "/x/Archive");
  EXPECT_EQ(handler.ToLookupPath(L"/x/Archive/A1/P7"), "%AR%\\A1\\P7");
  // Only the leading root is replaced; a second "/x/Archive" further along is kept as ordinary
  // path text.
  EXPECT_EQ(handler.ToLookupPath(L"/x/Archive/A1/x/Archive/P7"), "%AR%\\A1\\x\\Archive\\P7");
  EXPECT_EQ(handler.ToLookupPath(L"/y/Other/P7"), "/y/Other/P7");
  EXPECT_EQ(handler.ToLookupPath(L"/y/x/Archive/P7"), "/y/x/Archive/P7");
  // A sibling whose name begins with the root's is outside the archive.
  EXPECT_EQ(handler.ToLookupPath(L"/x/Archive2/P7"), "/x/Archive2/P7");
  // Backslashes that follow the root already pass through as they are.
  EXPECT_EQ(handler.ToLookupPath(L"/x/Archive\\A1\\P7"), "%AR%\\A1\\P7");
  kes::VandlePatientDbHandler trailing(db_path_, "/x/Archive/");
  // Because the root here ends in "/", that separator is stripped along with it, so "%AR%" is
  // followed straight by "A1".
  EXPECT_EQ(trailing.ToLookupPath(L"/x/Archive/A1/P7"), "%AR%A1\\P7");
  kes::VandlePatientDbHandler no_root(db_path_, "");
  // With an empty root, nothing is rewritten.
  EXPECT_EQ(no_root.ToLookupPath(L"/x/Archive/A1/P7"), "/x/Archive/A1/P7");
}

// A folder outside the root gets the same results as P0 above, which has no folder row: 5 from
// GetPatient and 0 from Validate.
TEST_F(VandleDbTest, FolderOutsideTheRootFindsNothing) {
  MakeArchive(false);
  auto handler = OpenHandler({MakeLegacyPatient(1, "P1", "Doe", "John", "1980-01-02")},
                             {{1, LegacyDirPath("P.KXM/P1"), 1}});
  kes::VandlePatient patient;
  EXPECT_EQ(handler->GetPatient(temp_.Wide("Elsewhere/P.KXM/P1"), patient), 5);
  EXPECT_EQ(handler->Validate(temp_.Wide("Elsewhere/P.KXM/P1")), 0);
}

// In a generation 3 archive the photo is PQPAT.JPG in the patient folder, matched without regard
// to case (P2). If it is missing, the result is "". The copy in the .data subfolder is used only
// when the folder itself holds none: P4 uses .data, while P5 uses the folder's own file.
TEST_F(VandleDbTest, Generation3PhotoIsPqpatJpg) {
  MakeArchive(false);
  auto handler = OpenHandler({MakeLegacyPatient(1, "P1", "Doe", "John", "1980-01-02"),
                              MakeLegacyPatient(2, "P2", "Roe", "Ann", "1980-01-02"),
                              MakeLegacyPatient(3, "P3", "Poe", "Ed", "1980-01-02"),
                              MakeLegacyPatient(4, "P4", "Loe", "Al", "1980-01-02"),
                              MakeLegacyPatient(5, "P5", "Moe", "Bo", "1980-01-02")},
                             {{1, LegacyDirPath("P.KXM/P1"), 1},
                              {2, LegacyDirPath("P.KXM/P2"), 1},
                              {3, LegacyDirPath("P.KXM/P3"), 1},
                              {4, LegacyDirPath("P.KXM/P4"), 1},
                              {5, LegacyDirPath("P.KXM/P5"), 1}});
  WriteFile(temp_.path() / "Archive/P.KXM/P1/PQPAT.JPG", "jpg");
  WriteFile(temp_.path() / "Archive/P.KXM/P2/pqpat.jpg", "jpg");
  fs::create_directories(temp_.path() / "Archive/P.KXM/P3");
  // Moved into the folder's data folder by a run that stopped before the
  // patient was registered.
  WriteFile(temp_.path() / "Archive/P.KXM/P4/.data/PQPAT.JPG", "jpg");
  WriteFile(temp_.path() / "Archive/P.KXM/P5/PQPAT.JPG", "jpg");
  WriteFile(temp_.path() / "Archive/P.KXM/P5/.data/PQPAT.JPG", "jpg");
  const std::pair<const char*, std::string> cases[] = {
      {"P.KXM/P1", SystemUtf8(temp_, "Archive/P.KXM/P1/PQPAT.JPG")},
      {"P.KXM/P2", SystemUtf8(temp_, "Archive/P.KXM/P2/pqpat.jpg")},
      {"P.KXM/P3", ""},
      {"P.KXM/P4", SystemUtf8(temp_, "Archive/P.KXM/P4/.data/PQPAT.JPG")},
      {"P.KXM/P5", SystemUtf8(temp_, "Archive/P.KXM/P5/PQPAT.JPG")},
  };
  for (const auto& c : cases) {
    kes::VandlePatient patient;
    // SystemWide and SystemUtf8 build paths with the platform's separators, so the expected
    // strings match the paths the handler builds.
    const std::wstring folder = SystemWide(temp_, std::string("Archive/") + c.first);
    EXPECT_EQ(handler->GetPatient(folder, patient), 0);
    EXPECT_EQ(patient.photo, c.second) << c.first;
  }
}

// A generation 4 photo name is accepted only as a bare file name. NULL, empty, "." and "..", names
// with either separator, drive-relative names and names with an embedded NUL all give an empty
// photo. A 300-character name is kept whole.
TEST_F(VandleDbTest, Generation4PhotoIsABareNameReadWhole) {
  MakeArchive(true);
  const std::string long_name = std::string(300, 'n') + ".jpg";
  const std::pair<boost::optional<std::string>, bool> names[] = {
      {std::string("p.jpg"), true},
      {long_name, true},
      {boost::none, false},
      {std::string(""), false},
      {std::string("../../../etc/passwd"), false},
      {std::string("sub/p.jpg"), false},
      {std::string("sub\\p.jpg"), false},
      {std::string("C:p.jpg"), false},
      {std::string(".."), false},
      {std::string("."), false},
      {std::string("p.jpg\0x", 7), false},
  };
  std::vector<LegacyPatientRow> patients;
  std::vector<LegacyDirRow> dirs;
  int key = 0;
  // The n-th name goes to patient key n, whose folder is P<n>. The second loop uses the same
  // numbering to find them again.
  for (const auto& name : names) {
    ++key;
    patients.push_back(MakeLegacyPatient(key, "P" + std::to_string(key), "N", "F", "2000-01-01"));
    patients.back().photo = name.first;
    dirs.push_back({key, LegacyDirPath("P.KXM/P" + std::to_string(key)), 1});
  }
  auto handler = OpenHandler(patients, dirs);
  key = 0;
  for (const auto& name : names) {
    ++key;
    const std::string folder = "Archive/P.KXM/P" + std::to_string(key);
    kes::VandlePatient patient;
    ScopedLogCapture log;
    // Rejecting a photo name does not fail the lookup: GetPatient still returns 0, with the photo
    // left empty.
    EXPECT_EQ(handler->GetPatient(SystemWide(temp_, folder), patient), 0);
    const std::string expected =
        name.second ? SystemUtf8(temp_, folder + "/.trq_data/.version_4.4/.pt/" + *name.first)
                    : "";
    EXPECT_EQ(patient.photo, expected) << key;
    // The warning with the patient key is checked only for non-empty rejected names. Whether NULL
    // or empty names are logged is not checked.
    if (name.first && !name.first->empty() && !name.second) {
      EXPECT_TRUE(log.HasLine("WARN", "Invalid photo name of patient(" + std::to_string(key)))
          << key;
    }
  }
}

// If a generation 4 photo is found in the folder's .data subfolder, that path is used. If it is
// found in neither place, the path in the legacy .pt folder is returned, even though no file
// exists there.
TEST_F(VandleDbTest, Generation4PhotoMovedByAStoppedRunIsFoundInData) {
  MakeArchive(true);
  std::vector<LegacyPatientRow> patients;
  for (int key : {1, 2}) {
    patients.push_back(MakeLegacyPatient(key, "P" + std::to_string(key), "N", "F", "2000-01-01"));
    patients.back().photo = std::string("p.jpg");
  }
  auto handler = OpenHandler(patients, {{1, LegacyDirPath("P.KXM/P1"), 1},
                                        {2, LegacyDirPath("P.KXM/P2"), 1}});
  WriteFile(temp_.path() / "Archive/P.KXM/P1/.data/p.jpg", "jpg");
  fs::create_directories(temp_.path() / "Archive/P.KXM/P2");
  kes::VandlePatient patient;
  EXPECT_EQ(handler->GetPatient(SystemWide(temp_, "Archive/P.KXM/P1"), patient), 0);
  EXPECT_EQ(patient.photo, SystemUtf8(temp_, "Archive/P.KXM/P1/.data/p.jpg"));
  // Found nowhere: its legacy place, as before.
  EXPECT_EQ(handler->GetPatient(SystemWide(temp_, "Archive/P.KXM/P2"), patient), 0);
  EXPECT_EQ(patient.photo,
            SystemUtf8(temp_, "Archive/P.KXM/P2/.trq_data/.version_4.4/.pt/p.jpg"));
}

// The layout is decided by the archive root each handler was given, not by the database. Here one
// file is opened by three handlers.
TEST_F(VandleDbTest, GenerationBelongsToTheHandlersArchive) {
  MakeArchive(true);
  auto gen4 = OpenHandler({MakeLegacyPatient(1, "P1", "N", "F", "2000-01-01")},
                          {{1, LegacyDirPath("P.KXM/P1"), 1}});
  // The same database under a generation 3 archive.
  const std::string root3 = temp_.Utf8("Archive3");
  fs::create_directories(root3 + "/.trq_data");
  WriteFile(temp_.path() / "Archive3/P.KXM/P1/PQPAT.JPG", "jpg");
  kes::VandlePatientDbHandler gen3(db_path_, root3);
  ASSERT_TRUE(gen3.Open());

  EXPECT_EQ(gen4->GetPatientPhoto(1, SystemWide(temp_, "Archive/P.KXM/P1")), "");  // NULL photo
  EXPECT_EQ(gen3.GetPatientPhoto(1, SystemWide(temp_, "Archive3/P.KXM/P1")),
            SystemUtf8(temp_, "Archive3/P.KXM/P1/PQPAT.JPG"));
  // Generations 1 and 2 keep no photo the reader can find.
  const std::string root1 = temp_.Utf8("Archive1");
  // PATIENTS.DBF is written without a .trq_data folder. This handler gives no photo even though
  // PQPAT.JPG is present.
  WriteFile(temp_.path() / "Archive1/PATIENTS.DBF", "dbf");
  WriteFile(temp_.path() / "Archive1/P.KXM/P1/PQPAT.JPG", "jpg");
  kes::VandlePatientDbHandler gen1(db_path_, root1);
  ASSERT_TRUE(gen1.Open());
  EXPECT_EQ(gen1.GetPatientPhoto(1, SystemWide(temp_, "Archive1/P.KXM/P1")), "");
}

// The count includes only patients who are not deleted and have an active folder, and each counts
// once. Keys 1, 2 and 5 remain: key 2 has two folders, key 3's folder is inactive and key 4 is
// deleted, so the count is 3.
TEST_F(VandleDbTest, TotalCountsEachLivePatientOnce) {
  MakeArchive(false);
  std::vector<LegacyPatientRow> patients;
  for (int key = 1; key <= 5; ++key) {
    patients.push_back(MakeLegacyPatient(key, "P" + std::to_string(key), "N", "F", "2000-01-01"));
  }
  patients[3].vnum = -1;
  auto handler = OpenHandler(patients, {{1, LegacyDirPath("P.KXM/P1"), 1},
                                        {2, LegacyDirPath("P.KXM/P2"), 1},
                                        {2, LegacyDirPath("P.KXM/P2b"), 1},  // two folders
                                        {3, LegacyDirPath("P.KXM/P3"), 0},   // inactive only
                                        {4, LegacyDirPath("P.KXM/P4"), 1},   // deleted
                                        {5, LegacyDirPath("P.KXM/P5"), 1}});
  int count = 0;
  EXPECT_TRUE(handler->GetPatientTotalNumber(count));
  EXPECT_EQ(count, 3);
}

// Whether the database holds anything at all: a deleted patient or a
// folder row that is no longer active is a row, though no patient counts.
TEST_F(VandleDbTest, AnyRowCountsDeletedPatientsAndInactiveFolders) {
  MakeArchive(false);
  LegacyPatientRow deleted = MakeLegacyPatient(1, "P1", "N", "F", "2000-01-01");
  deleted.vnum = -1;
  const struct {
    std::vector<LegacyPatientRow> patients;
    std::vector<LegacyDirRow> dirs;
    bool any;
  } cases[] = {
      {{}, {}, false},
      {{deleted}, {}, true},
      {{}, {{1, LegacyDirPath("P.KXM/P1"), 0}}, true},
  };
  for (const auto& c : cases) {
    auto handler = OpenHandler(c.patients, c.dirs);
    int count = -1;
    EXPECT_TRUE(handler->GetPatientTotalNumber(count));
    EXPECT_EQ(count, 0);
    // Starting from the opposite of the expected value proves HoldsAnyRow really wrote it.
    bool any = !c.any;
    EXPECT_TRUE(handler->HoldsAnyRow(any));
    EXPECT_EQ(any, c.any) << c.patients.size() << " patient(s), " << c.dirs.size() << " folder(s)";
  }
}

// SQLite opens an empty file as an empty database, so that case fails only because the required
// views are missing. The text file fails as not being a database. Either way a handler whose open
// failed answers GetPatient with 9.
TEST_F(VandleDbTest, OpenFailsOnAFileWithoutTheViews) {
  MakeArchive(false);
  const std::pair<const char*, std::string> files[] = {
      {"empty file", ""},
      {"not SQLite", "this is not a database file at all, just some text\n"},
  };
  for (const auto& f : files) {
    WriteFile(temp_.path() / "bad.db", f.second);
    kes::VandlePatientDbHandler handler(temp_.Utf8("bad.db"), root_);
    ScopedLogCapture log;
    EXPECT_FALSE(handler.Open()) << f.first;
    EXPECT_TRUE(log.HasLine("ERROR", "Open database failed! db_path:" + temp_.Utf8("bad.db")))
        << f.first;
    kes::VandlePatient patient;
    EXPECT_EQ(handler.GetPatient(temp_.Wide("Archive/P.KXM/P1"), patient), 9);
  }
}

// A damaged file is refused before any folder is read, also where no query
// of the reader would meet the damage.
TEST_F(VandleDbTest, OpenFailsOnADamagedFile) {
  MakeArchive(false);
  const std::vector<LegacyPatientRow> patients = {MakeLegacyPatient(1, "P1", "N", "F", "2000-01-01")};
  const std::vector<LegacyDirRow> dirs = {{1, LegacyDirPath("P.KXM/P1"), 1}};
  for (const bool cut : {true, false}) {
    WriteLegacyPatientDb(db_path_, patients, dirs);
    if (cut) {
      testing_support::CutInHalf(db_path_);
    } else {
      testing_support::MiscountFreeBytes(db_path_);
    }
    kes::VandlePatientDbHandler handler(db_path_, root_);
    ScopedLogCapture log;
    EXPECT_FALSE(handler.Open()) << cut;
    EXPECT_TRUE(log.HasLine("ERROR", "Open database failed! db_path:" + db_path_,
                            cut ? "malformed" : "the file is damaged: "))
        << log.Text();
  }
}

TEST_F(VandleDbTest, OpenFailsWhenAViewLacksAColumn) {
  MakeArchive(false);
  WriteLegacyPatientDb(db_path_, {}, {});
  {
    // Another layout: the folder view without its path column.
    soci::session session(soci::sqlite3, db_path_);
    session << "DROP VIEW v$internal_ptdir";
    session << "CREATE VIEW v$internal_ptdir AS SELECT pt_key, active FROM ptdir";
  }
  kes::VandlePatientDbHandler handler(db_path_, root_);
  ScopedLogCapture log;
  // Open checks the views' columns. The logged error names the missing "path" column.
  EXPECT_FALSE(handler.Open());
  EXPECT_TRUE(log.HasLine("ERROR", "Open database failed!", "path"));
}

TEST_F(VandleDbTest, CloseTwiceAndUseBeforeOpen) {
  MakeArchive(false);
  auto handler = OpenHandler({MakeLegacyPatient(1, "P1", "N", "F", "2000-01-01")},
                             {{1, LegacyDirPath("P.KXM/P1"), 1}});
  ScopedLogCapture log;
  // A second Close also succeeds and logs no error.
  EXPECT_TRUE(handler->Close());
  EXPECT_TRUE(handler->Close());
  EXPECT_FALSE(log.HasLine("ERROR", "Close Database failed"));

  // A handler that was never opened answers GetPatient with 9. The count and the any-row flag come
  // back false, with their outputs reset to 0 and false. Close still succeeds.
  kes::VandlePatientDbHandler unopened(db_path_, root_);
  kes::VandlePatient patient;
  EXPECT_EQ(unopened.GetPatient(temp_.Wide("Archive/P.KXM/P1"), patient), 9);
  int count = -1;
  EXPECT_FALSE(unopened.GetPatientTotalNumber(count));
  EXPECT_EQ(count, 0);
  bool any = true;
  EXPECT_FALSE(unopened.HoldsAnyRow(any));
  EXPECT_FALSE(any);
  EXPECT_TRUE(unopened.Close());
}

}  // namespace
