#include "kestrel/hvs_db_handler.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "database/registered_pool.h"
#include "database/repair_status.h"
#include "kestrel/hvs_statements.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/server_test.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedLogCapture;

// Fills only the id, names and times; update_time copies create_time. tm_year counts years from
// 1900, and tm_mday must be at least 1 to be a valid day.
database::Patient MakePatient(const std::wstring& id) {
  database::Patient patient;
  patient.dicom_patient_id = id;
  patient.last_name = L"Doe";
  patient.first_name = L"Jane";
  patient.create_time.tm_year = 120;
  patient.create_time.tm_mday = 1;
  patient.update_time = patient.create_time;
  return patient;
}

class HvsDbHandlerTest : public testing_support::ServerTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    // The archive folder must exist before the handler is built, since the constructor registers
    // the repository for it and throws when it cannot (see the "Missing" test).
    fs::create_directories(root_.path() / "Archive/A.KXM");
    handler_ = std::make_shared<kes::HvServerPatientDbHandler>(ServerName(), Root());
  }

  // Root is the archive the handler serves; Folder names a patient folder inside its "A.KXM".
  std::wstring Root() const { return root_.Wide("Archive"); }
  std::wstring Folder(const std::string& name) const {
    return root_.Wide("Archive/A.KXM/" + name);
  }
  // Row counts of both tables, used to prove that a failed create leaves nothing half written.
  int PatientRows() { return QueryInt("QORA", "SELECT COUNT(*) FROM patient"); }
  int DirRows() { return QueryInt("QORA", "SELECT COUNT(*) FROM patient_dir"); }
  void Run(const std::string& sql) { *Connect("QORA") << sql; }
  // Empties both tables between the cases of a loop, so every case starts with no id to collide
  // with.
  void DeletePatients() {
    Run("DELETE FROM patient_dir");
    Run("DELETE FROM patient");
  }

  std::shared_ptr<kes::HvServerPatientDbHandler> handler_;
};

// An empty id is replaced by a generated one of 20 characters, written back into `patient`; the
// log shows two spaces after "from" because the old id is empty.
TEST_F(HvsDbHandlerTest, EmptyIdGetsAGeneratedOne) {
  database::Patient patient = MakePatient(L"");
  ScopedLogCapture log;
  ASSERT_EQ(handler_->Create(patient, Folder("P1")), database::Ok);
  EXPECT_EQ(patient.dicom_patient_id.size(), 20u);
  EXPECT_TRUE(log.HasLine("DEBUG", "Uniquify patient id from  to " +
                                       base::WideToUtf8(patient.dicom_patient_id) + "."));
  std::wstring stored;
  *Connect("QORA") << "SELECT dicom_patient_id FROM patient", soci::into(stored);
  EXPECT_EQ(stored, patient.dicom_patient_id);
}

// What a migration's mark records before its first insert: every patient
// it registers gets a higher id.
TEST_F(HvsDbHandlerTest, HighestPatientIdIsZeroForNoneAndTheLastOtherwise) {
  // Starting at -1 proves that the call itself wrote the 0 for an empty table.
  int64_t highest = -1;
  ASSERT_TRUE(handler_->GetHighestPatientId(highest));
  EXPECT_EQ(highest, 0);
  database::Patient first = MakePatient(L"P1");
  database::Patient second = MakePatient(L"P2");
  ASSERT_EQ(handler_->Create(first, Folder("P1")), database::Ok);
  ASSERT_EQ(handler_->Create(second, Folder("P2")), database::Ok);
  ASSERT_TRUE(handler_->GetHighestPatientId(highest));
  // After two creates the value is both the largest id and the id of the last patient created, P2.
  EXPECT_EQ(highest, QueryInt("QORA", "SELECT MAX(id) FROM patient"));
  EXPECT_EQ(highest, QueryInt("QORA", "SELECT id FROM patient WHERE dicom_patient_id=N'P2'"));
}

// A new patient whose id matches a live patient's gets a fresh 20-character id, while one matching
// only a deleted patient keeps its id, leaving two "GONE1" rows.
TEST_F(HvsDbHandlerTest, OnlyALivePatientsIdIsReplaced) {
  database::Patient live = MakePatient(L"LIVE1");
  database::Patient gone = MakePatient(L"GONE1");
  ASSERT_EQ(handler_->Create(live, Folder("P1")), database::Ok);
  ASSERT_EQ(handler_->Create(gone, Folder("P2")), database::Ok);
  Run("UPDATE patient SET deleted=1 WHERE dicom_patient_id='GONE1'");

  database::Patient same_as_live = MakePatient(L"LIVE1");
  database::Patient same_as_gone = MakePatient(L"GONE1");
  ScopedLogCapture log;
  ASSERT_EQ(handler_->Create(same_as_live, Folder("P3")), database::Ok);
  ASSERT_EQ(handler_->Create(same_as_gone, Folder("P4")), database::Ok);
  EXPECT_NE(same_as_live.dicom_patient_id, L"LIVE1");
  EXPECT_EQ(same_as_live.dicom_patient_id.size(), 20u);
  EXPECT_TRUE(log.HasLine("DEBUG", "Uniquify patient id from LIVE1 to " +
                                       base::WideToUtf8(same_as_live.dicom_patient_id) + "."));
  EXPECT_EQ(same_as_gone.dicom_patient_id, L"GONE1");
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient WHERE dicom_patient_id='GONE1'"), 2);
}

// A path under the archive root is stored with "%ImageRepo%" in place of the root, in both the
// patient's photo and the folder's path; any other path, or an empty one, is stored as given.
TEST_F(HvsDbHandlerTest, PathsAndPhotoAreStoredUnderThePlaceholder) {
  struct Case {
    std::wstring photo;
    std::wstring stored_photo;
  };
  // E.g. Folder("P1/.data/PQPAT.JPG") becomes "%ImageRepo%/A.KXM/P1/.data/PQPAT.JPG", while
  // "/elsewhere/PQPAT.JPG" lies outside the root and stays as it is.
  const std::vector<Case> cases = {
      {Folder("P1/.data/PQPAT.JPG"), L"%ImageRepo%/A.KXM/P1/.data/PQPAT.JPG"},
      {L"/elsewhere/PQPAT.JPG", L"/elsewhere/PQPAT.JPG"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.photo));
    DeletePatients();
    database::Patient patient = MakePatient(L"P1");
    patient.photo = c.photo;
    ASSERT_EQ(handler_->Create(patient, Folder("P1")), database::Ok);
    // Create rewrites the caller's Patient too, so its photo and repository id match the stored
    // row.
    EXPECT_EQ(patient.photo, c.stored_photo);
    EXPECT_EQ(patient.image_repo_id, boost::optional<int>(handler_->repository().id));

    std::wstring photo;
    std::wstring path;
    int repo_id = 0;
    int active = 0;
    auto session = Connect("QORA");
    *session << "SELECT P.photo, D.path, P.image_repo_id, D.active FROM patient AS P "
                "INNER JOIN patient_dir AS D ON D.patient_id=P.id",
        soci::into(photo), soci::into(path), soci::into(repo_id), soci::into(active);
    EXPECT_EQ(photo, c.stored_photo);
    EXPECT_EQ(path, L"%ImageRepo%/A.KXM/P1");
    EXPECT_EQ(repo_id, handler_->repository().id);
    // A newly registered folder row is active (1).
    EXPECT_EQ(active, 1);
  }
}

// The trigger aborts every patient_dir insert after the patient insert has already succeeded;
// Create must report CreatePatientFailed and leave no patient row behind.
TEST_F(HvsDbHandlerTest, FailedDirInsertLeavesNoPatient) {
  Run("CREATE TRIGGER refuse_dir BEFORE INSERT ON patient_dir "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  database::Patient patient = MakePatient(L"P1");
  ScopedLogCapture log;
  EXPECT_EQ(handler_->Create(patient, Folder("P1")), database::CreatePatientFailed);
  EXPECT_TRUE(log.HasLine("ERROR", "Create patient dir failed. Error: ", "refused"));
  EXPECT_TRUE(log.HasLine("ERROR", "Create patient dir failed."));
  // A refused row is not counted as a failure of the server.
  EXPECT_FALSE(handler_->CreateFailedOnServer());
  EXPECT_EQ(PatientRows(), 0);

  Run("DROP TRIGGER refuse_dir");
  // With the trigger gone the same Patient object, still "P1", is created, so the failed attempt
  // left nothing behind that blocks its id.
  EXPECT_EQ(handler_->Create(patient, Folder("P1")), database::Ok);
  EXPECT_EQ(PatientRows(), 1);
  EXPECT_EQ(DirRows(), 1);
}

// A value longer than its column is refused by the server (22001): the
// create fails with the driver's message, and nothing of the patient stays.
TEST_F(HvsDbHandlerTest, OverLongValueIsAFailedCreate) {
  struct Case {
    const char* label;
    std::wstring last_name;
    std::wstring folder;
    int code;
  };
  // A folder name of 1100 characters makes a path longer than the path column accepts.
  const std::wstring long_folder = Folder(std::string(1100, 'x'));
  // 128 characters of last name fit and 129 do not, so the first and third cases bracket the
  // column's width.
  const std::vector<Case> cases = {
      {"name of 129", std::wstring(129, L'n'), Folder("P1"), database::CreatePatientFailed},
      {"folder of 1100", L"Doe", long_folder, database::CreatePatientFailed},
      {"name of 128", std::wstring(128, L'n'), Folder("P1"), database::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DeletePatients();
    database::Patient patient = MakePatient(L"P1");
    patient.last_name = c.last_name;
    ScopedLogCapture log;
    EXPECT_EQ(handler_->Create(patient, c.folder), c.code);
    // Either both rows exist (success) or neither does (any failure).
    const int rows = c.code == database::Ok ? 1 : 0;
    EXPECT_EQ(PatientRows(), rows);
    EXPECT_EQ(DirRows(), rows);
    if (c.code != database::Ok) {
      EXPECT_TRUE(log.HasLine("ERROR", "failed. Error: ", "String or binary data would be truncated"))
          << log.Text();
      // Over-long data is the patient's fault, so it is not counted as the server's failure.
      EXPECT_FALSE(handler_->CreateFailedOnServer());
      // Traced like every other method of the writer.
      for (const char* method : {"InsertFailed", "CreateFailedOnServer"}) {
        // The expected trace names are "kes::HvServerPatientDbHandler::InsertFailed()" and the
        // same for CreateFailedOnServer.
        const std::string name = std::string("kes::HvServerPatientDbHandler::") + method + "()";
        EXPECT_TRUE(log.HasLine("DEBUG", "Enter : " + name)) << method;
        EXPECT_TRUE(log.HasLine("DEBUG", "Leave : " + name)) << method;
      }
    }
  }
}

// A database that cannot grow fails the insert as a full disk does (1105):
// the failure is the server's, and the same patient is created once there
// is room again.
TEST_F(HvsDbHandlerTest, FullDatabaseIsTheServersFailure) {
  // Caps the file at a page count, so any insert that needs a new page fails as a full database
  // does.
  const auto set_max_pages = [](const std::string& pages) {
    soci::session session(database::GetRegisteredPool("QORA"));
    session << "PRAGMA max_page_count = " + pages;
  };
  int pages = 0;
  {
    soci::session session(database::GetRegisteredPool("QORA"));
    session << "PRAGMA page_count", soci::into(pages);
  }
  set_max_pages(std::to_string(pages));
  int code = database::Ok;
  int created = 0;
  database::Patient patient;
  // `created` is counted once more after the failing attempt, so it equals the number of attempts:
  // if the third create fails, created is 3 with 2 rows stored.
  for (; created < 1000 && code == database::Ok; ++created) {
    patient = MakePatient(L"P" + std::to_wstring(created));
    code = handler_->Create(patient, Folder("P" + std::to_string(created)));
  }
  ASSERT_EQ(code, database::CreatePatientFailed);
  EXPECT_TRUE(handler_->CreateFailedOnServer());

  // Raising the cap again frees room for the retry.
  set_max_pages("1073741823");
  // Retries the last, failed patient with its own folder; success brings the rows to `created`,
  // e.g. 2 + 1 = 3, and clears the server failure flag.
  EXPECT_EQ(handler_->Create(patient, Folder("P" + std::to_string(created - 1))), database::Ok);
  EXPECT_FALSE(handler_->CreateFailedOnServer());
  EXPECT_EQ(PatientRows(), created);
}

TEST_F(HvsDbHandlerTest, StatementTextsAreBuiltOnceForEveryWriter) {
  EXPECT_EQ(kes::HvsStatements::PatientInsertSql(),
            "INSERT INTO patient (dicom_patient_id, image_repo_id, dpms, ssn, last_name, "
            "first_name, middle_name, prefix_name, suffix_name, first_name_ideogram, "
            "last_name_ideogram, sex, birth_date, pregnancy_status, address, town, postal_code, "
            "cell_phone, home_phone, work_phone, comments, email, photo, deleted, create_time, "
            "update_time, delete_time)  OUTPUT INSERTED.id VALUES (:dicom_patient_id, "
            ":image_repo_id, :dpms, :ssn, :last_name, :first_name, :middle_name, :prefix_name, "
            ":suffix_name, :first_name_ideogram, :last_name_ideogram, :sex, :birth_date, "
            ":pregnancy_status, :address, :town, :postal_code, :cell_phone, :home_phone, "
            ":work_phone, :comments, :email, :photo, :deleted, :create_time, :update_time, "
            ":delete_time)");
  EXPECT_EQ(kes::HvsStatements::PatientDirInsertSql(),
            "INSERT INTO patient_dir (path, active, patient_id)  VALUES (:path, :active, "
            ":patient_id)");
  // Equal addresses show the text is one object built once, not a new string per call.
  EXPECT_EQ(&kes::HvsStatements::PatientInsertSql(), &kes::HvsStatements::PatientInsertSql());

  // A second writer on the same archive shares the texts and the repository.
  auto second = std::make_shared<kes::HvServerPatientDbHandler>(ServerName(), Root());
  // Both handlers serve the same root, so they share one repository; creates alternating between
  // them all land, and each sees folders the other registered.
  EXPECT_EQ(second->repository().id, handler_->repository().id);
  database::Patient first_patient = MakePatient(L"P1");
  database::Patient second_patient = MakePatient(L"P2");
  database::Patient third_patient = MakePatient(L"P3");
  EXPECT_EQ(handler_->Create(first_patient, Folder("P1")), database::Ok);
  EXPECT_EQ(second->Create(second_patient, Folder("P2")), database::Ok);
  EXPECT_EQ(handler_->Create(third_patient, Folder("P3")), database::Ok);
  EXPECT_EQ(PatientRows(), 3);
  EXPECT_EQ(DirRows(), 3);
  EXPECT_TRUE(second->IsPatientDirExisted(Folder("P1")));
  EXPECT_TRUE(handler_->IsPatientDirExisted(Folder("P2")));
}

TEST_F(HvsDbHandlerTest, OnlyAnActiveFolderOfThisRepositoryIsRegistered) {
  // A second archive root gets a repository of its own, with a different id.
  fs::create_directories(root_.path() / "Other/A.KXM");
  auto other = std::make_shared<kes::HvServerPatientDbHandler>(ServerName(),
                                                               root_.Wide("Other"));
  ASSERT_NE(other->repository().id, handler_->repository().id);
  database::Patient mine = MakePatient(L"P1");
  database::Patient theirs = MakePatient(L"P2");
  ASSERT_EQ(handler_->Create(mine, Folder("P1")), database::Ok);
  ASSERT_EQ(other->Create(theirs, root_.Wide("Other/A.KXM/P2")), database::Ok);

  ScopedLogCapture log;
  EXPECT_TRUE(handler_->IsPatientDirExisted(Folder("P1")));
  // The lookup is logged with the exact statement text it ran.
  EXPECT_EQ(handler_->LookUpPatientDir(Folder("P1")), kes::PatientDirLookup::kRegistered);
  EXPECT_TRUE(log.HasLine("DEBUG", "FindPatientDir SQL: " +
                                       kes::HvsStatements::FindPatientDirSql() + "."));
  // The same text under the placeholder, but another repository's row.
  EXPECT_FALSE(handler_->IsPatientDirExisted(Folder("P2")));
  EXPECT_TRUE(other->IsPatientDirExisted(root_.Wide("Other/A.KXM/P2")));
  EXPECT_FALSE(handler_->IsPatientDirExisted(Folder("P9")));

  // A folder row that is no longer active counts as not registered.
  Run("UPDATE patient_dir SET active=0");
  EXPECT_EQ(handler_->LookUpPatientDir(Folder("P1")), kes::PatientDirLookup::kNotRegistered);
}

// A lookup that cannot run must not pass for "not registered": the folder
// might be migrated a second time.
TEST_F(HvsDbHandlerTest, FailedFolderLookupIsToldApart) {
  database::Patient patient = MakePatient(L"P1");
  ASSERT_EQ(handler_->Create(patient, Folder("P1")), database::Ok);
  database::Patient registered;
  EXPECT_EQ(handler_->GetRegisteredPatient(Folder("P2"), registered),
            kes::PatientDirLookup::kNotRegistered);
  ASSERT_EQ(handler_->GetRegisteredPatient(Folder("P1"), registered),
            kes::PatientDirLookup::kRegistered);
  EXPECT_EQ(registered.dicom_patient_id, L"P1");
  // After this, any query comparing patient_dir.path fails, so every lookup of a path fails at the
  // database.
  testing_support::BreakColumnCollation(DatabaseFile("QORA"), "patient_dir", "path");

  ScopedLogCapture log;
  EXPECT_EQ(handler_->LookUpPatientDir(Folder("P1")), kes::PatientDirLookup::kFailed);
  // The boolean form cannot show a failure, so it gives false; only LookUpPatientDir and
  // GetRegisteredPatient report kFailed.
  EXPECT_FALSE(handler_->IsPatientDirExisted(Folder("P1")));
  EXPECT_TRUE(log.HasLine("ERROR", "Failed to find patient dir in DB. Error: "));
  // Nor may a registered patient that cannot be read pass for none.
  EXPECT_EQ(handler_->GetRegisteredPatient(Folder("P1"), registered),
            kes::PatientDirLookup::kFailed);
}

// A patient id that cannot be checked is not stored: it may be a live
// patient's. The insert itself would go through (it compares no id).
TEST_F(HvsDbHandlerTest, FailedIdCheckCreatesNothing) {
  // After this, the check for an existing dicom_patient_id cannot run, while an insert that
  // compares no id still can.
  testing_support::BreakColumnCollation(DatabaseFile("QORA"), "patient", "dicom_patient_id");
  for (const std::wstring& id : {std::wstring(L"P1"), std::wstring()}) {
    SCOPED_TRACE(base::WideToUtf8(id));
    database::Patient patient = MakePatient(id);
    ScopedLogCapture log;
    // Create stops with DatabaseError before any insert: the id is left as given, even an empty
    // one, and no "Create patient failed" line is logged.
    EXPECT_EQ(handler_->Create(patient, Folder("P1")), database::DatabaseError);
    EXPECT_EQ(patient.dicom_patient_id, id);
    EXPECT_TRUE(log.HasLine("ERROR", "Failed to find patient ids in DB. Error: "));
    EXPECT_FALSE(log.HasLine("ERROR", "Create patient failed"));
    EXPECT_EQ(PatientRows(), 0);
  }
  // What a create without the check would have done.
  *Connect("QORA") << "INSERT INTO patient (dicom_patient_id, dpms, ssn, last_name, first_name, "
                      "middle_name, prefix_name, suffix_name, first_name_ideogram, "
                      "last_name_ideogram, sex, address, town, postal_code, cell_phone, "
                      "home_phone, work_phone, comments, email, photo, create_time, update_time) "
                      "VALUES ('P1', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', "
                      "'', '', '', '', '2020-01-01 00:00:00', '2020-01-01 00:00:00')";
  // The raw insert succeeds, which shows that the check alone, not the insert, refused the patient
  // above.
  EXPECT_EQ(PatientRows(), 1);
}

TEST_F(HvsDbHandlerTest, ArchiveThatCannotBeRegisteredFailsTheConstructor) {
  ScopedLogCapture log;
  try {
    // "Missing" was never created, so the repository cannot be registered and the constructor
    // throws runtime_error "Connect DB failed" after logging the repository error.
    kes::HvServerPatientDbHandler missing(ServerName(), root_.Wide("Missing"));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Connect DB failed");
  }
  EXPECT_TRUE(log.HasLine("ERROR", "Get or create image REPO failed, repo may already eixist"));
}

}  // namespace
