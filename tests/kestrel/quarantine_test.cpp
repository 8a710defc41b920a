#include "kestrel/quarantine.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/optional.hpp>
#include <gtest/gtest.h>
#include <soci/boost-optional.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "database/registered_pool.h"
#include "kestrel/hvs_db_handler.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/server_test.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedLogCapture;

const char kUid[] = "0f8fad5b-d9cb-469f-a165-70867728950e";

database::Patient Named(const std::wstring& last, const std::wstring& first,
                        boost::optional<std::tm> birth_date) {
  database::Patient patient;
  patient.last_name = last;
  patient.first_name = first;
  patient.birth_date = birth_date;
  return patient;
}

std::tm Date(int year, int month, int day) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  return date;
}

// patient_info as text, "NULL" when absent.
std::string Info(const boost::optional<std::wstring>& info) {
  return info ? base::WideToUtf8(*info) : "NULL";
}

struct HistoryRow {
  std::wstring patient_dir;
  std::wstring uid;
  int status = -1;
  boost::optional<std::wstring> patient_info;
};

class QuarantineTest : public testing_support::ServerTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    fs::create_directories(root_.path() / "Archive/.data");
    // An editor's line end after the uid.
    testing_support::WriteFile(root_.path() / "Archive/.data/image_repo_uid.txt",
                               std::string(kUid) + "\r\n");
  }

  std::wstring Root() const { return root_.Wide("Archive"); }

  std::vector<HistoryRow> Rows() {
    std::vector<HistoryRow> rows;
    auto session = Connect("Migration");
    HistoryRow row;
    soci::statement statement =
        (session->prepare << "SELECT patient_dir, qora_repo_uid, status, patient_info "
                             "FROM history ORDER BY id",
         soci::into(row.patient_dir), soci::into(row.uid), soci::into(row.status),
         soci::into(row.patient_info));
    statement.execute();
    while (statement.fetch()) rows.push_back(row);
    return rows;
  }
};

TEST_F(QuarantineTest, UidIsReadAsTheRepositoryRowReadsIt) {
  auto writer = std::make_shared<kes::HvServerPatientDbHandler>(ServerName(), Root());
  auto quarantine = std::make_shared<kes::Quarantine>(ServerName(), Root());
  EXPECT_EQ(base::WideToUtf8(quarantine->repo_uid()), kUid);
  EXPECT_EQ(quarantine->repo_uid(), writer->repository().uid);

  std::wstring uid;
  ASSERT_TRUE(kes::ReadRepoUid(Root(), uid));
  EXPECT_EQ(base::WideToUtf8(uid), kUid);

  quarantine->Handle(root_.Wide("Archive/A.KXM/P1"), nullptr, 3);
  const std::vector<HistoryRow> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].uid, writer->repository().uid);
}

TEST_F(QuarantineTest, OneRowPerHandledFolder) {
  struct Case {
    const char* label;
    std::wstring folder;
    boost::optional<database::Patient> patient;
    int code;
    std::wstring stored_dir;
    boost::optional<std::wstring> info;
  };
  const std::vector<Case> cases = {
      {"created", root_.Wide("Archive/A.KXM/P1"), Named(L"Doe", L"Jane", Date(1980, 1, 2)), 0,
       L"%ImageRepo%/A.KXM/P1",
       std::wstring(L"{\n\t\"birthDate\" : \"1980-01-02\",\n\t\"firstName\" : \"Jane\",\n"
                    L"\t\"lastName\" : \"Doe\"\n}")},
      {"no birth date", root_.Wide("Archive/A.KXM/P2"), Named(L"Zo\u00eb", L"", boost::none), 8,
       L"%ImageRepo%/A.KXM/P2",
       std::wstring(L"{\n\t\"birthDate\" : \"\",\n\t\"firstName\" : \"\",\n"
                    L"\t\"lastName\" : \"Zo\\u00eb\"\n}")},
      {"no patient", root_.Wide("Archive/Quarantine/P7"), boost::none, 3,
       L"%ImageRepo%/Quarantine/P7", boost::none},
      {"outside the archive", L"/elsewhere/P8", boost::none, 4, L"/elsewhere/P8", boost::none},
  };
  auto quarantine = std::make_shared<kes::Quarantine>(ServerName(), Root());
  for (const Case& c : cases) {
    quarantine->Handle(c.folder, c.patient.get_ptr(), c.code);
  }
  const std::vector<HistoryRow> rows = Rows();
  ASSERT_EQ(rows.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(rows[i].patient_dir, cases[i].stored_dir);
    EXPECT_EQ(base::WideToUtf8(rows[i].uid), kUid);
    EXPECT_EQ(rows[i].status, cases[i].code);
    EXPECT_EQ(Info(rows[i].patient_info), Info(cases[i].info));
    EXPECT_EQ(Info(kes::PatientToJson(cases[i].patient.get_ptr())), Info(cases[i].info));
  }
}

// The row of a folder moving into quarantine is written before the move,
// under the folder's place there: a run stopped right after the move still
// leaves it. The move's outcome only corrects it.
TEST_F(QuarantineTest, RowOfAMovingFolderIsWrittenBeforeTheMove) {
  auto quarantine = std::make_shared<kes::Quarantine>(ServerName(), Root());
  const database::Patient patient = Named(L"Doe", L"Jane", Date(1980, 1, 2));
  const auto folder = [this](const std::string& name) { return root_.Wide("Archive/A.KXM/" + name); };
  const auto target = [this](const std::string& name) {
    return root_.Wide("Archive/Quarantine/" + name);
  };
  EXPECT_TRUE(quarantine->HandleMoving(folder("P1"), target("P1"), &patient, 7));
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0].patient_dir, L"%ImageRepo%/Quarantine/P1");
  EXPECT_TRUE(quarantine->Handle(target("P1"), &patient, 7));

  // The move failed: the row names the place the folder kept, on every
  // rerun that fails it again, until a rerun moves it.
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(quarantine->HandleMoving(folder("P2"), target("P2"), nullptr, 3));
    EXPECT_TRUE(quarantine->Handle(folder("P2"), nullptr, 3));
  }
  EXPECT_TRUE(quarantine->HandleMoving(folder("P5"), target("P5"), &patient, 9));
  EXPECT_TRUE(quarantine->Handle(folder("P5"), &patient, 9));
  EXPECT_TRUE(quarantine->HandleMoving(folder("P5"), target("P5"), &patient, 9));
  EXPECT_TRUE(quarantine->Handle(target("P5"), &patient, 9));

  // A run stopped before the move; the next one takes its row over, while
  // another outcome for the same place gets a row of its own.
  quarantine->HandleMoving(folder("P3"), target("P3"), &patient, 7);
  quarantine->HandleMoving(folder("P3"), target("P3"), &patient, 7);
  quarantine->Handle(target("P3"), &patient, 7);
  quarantine->HandleMoving(folder("P3"), target("P3"), nullptr, 4);
  quarantine->Handle(target("P3"), nullptr, 4);

  const std::vector<HistoryRow> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  const std::wstring dirs[] = {L"%ImageRepo%/Quarantine/P1", L"%ImageRepo%/A.KXM/P2",
                               L"%ImageRepo%/Quarantine/P5", L"%ImageRepo%/Quarantine/P3",
                               L"%ImageRepo%/Quarantine/P3"};
  const int codes[] = {7, 3, 9, 7, 4};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].patient_dir, dirs[i]) << i;
    EXPECT_EQ(rows[i].status, codes[i]) << i;
  }
  EXPECT_EQ(Info(rows[3].patient_info), Info(kes::PatientToJson(&patient)));
}

TEST_F(QuarantineTest, FailedInsertNamesTheFolderAndTheNextGoesOn) {
  auto quarantine = std::make_shared<kes::Quarantine>(ServerName(), Root());
  // Longer than the column: the server refuses the row.
  const std::wstring too_long = L"/elsewhere/" + std::wstring(1100, L'x');
  ScopedLogCapture log;
  EXPECT_FALSE(quarantine->Handle(too_long, nullptr, 4));
  // No later run could write it: the refusal is the row's, not the server's.
  EXPECT_FALSE(quarantine->RecordFailedOnServer());
  EXPECT_TRUE(quarantine->Handle(root_.Wide("Archive/A.KXM/P2"), nullptr, 3));
  EXPECT_FALSE(quarantine->HandleMoving(root_.Wide("Archive/A.KXM/P3"), too_long, nullptr, 4));
  EXPECT_FALSE(quarantine->RecordFailedOnServer());
  EXPECT_TRUE(log.HasLine("ERROR", "Create history failed. patient_dir: " +
                                       base::WideToUtf8(too_long) + "."));
  const std::vector<HistoryRow> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].patient_dir, L"%ImageRepo%/A.KXM/P2");
}

// The status-0 row that a completing run writes for a folder that an
// interrupted run registered: written unless a row of the folder with that
// status is there, whatever patient summary it holds (the registered
// patient's may differ from the one the interrupted run recorded); a row of
// another status (a 9 from a lost commit acknowledgement) does not count.
TEST_F(QuarantineTest, RowUnlessRecordedCountsAnyRowOfTheFolderWithTheStatus) {
  auto quarantine = std::make_shared<kes::Quarantine>(ServerName(), Root());
  const std::wstring folder = root_.Wide("Archive/A.KXM/P1");
  database::Patient patient;
  patient.last_name = L"Doe";
  const std::string recorded = Info(kes::PatientToJson(&patient));
  ASSERT_TRUE(quarantine->Handle(folder, nullptr, 9));
  ASSERT_TRUE(quarantine->HandleUnlessRecorded(folder, &patient, 0));
  patient.last_name = L"Roe";
  ASSERT_TRUE(quarantine->HandleUnlessRecorded(folder, &patient, 0));
  const std::vector<HistoryRow> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].status, 9);
  EXPECT_EQ(rows[1].status, 0);
  EXPECT_EQ(Info(rows[1].patient_info), recorded);
}

// A full database fails the row for the server's sake: a later run, with
// room again, writes it.
TEST_F(QuarantineTest, FullDatabaseIsTheServersFailure) {
  auto quarantine = std::make_shared<kes::Quarantine>(ServerName(), Root());
  const auto set_max_pages = [](const std::string& pages) {
    soci::session session(database::GetRegisteredPool("Migration"));
    session << "PRAGMA max_page_count = " + pages;
  };
  int pages = 0;
  {
    soci::session session(database::GetRegisteredPool("Migration"));
    session << "PRAGMA page_count", soci::into(pages);
  }
  set_max_pages(std::to_string(pages));
  ScopedLogCapture log;
  const std::wstring folder = root_.Wide("Archive/A.KXM/P1");
  bool recorded = true;
  for (int i = 0; i < 1000 && recorded; ++i) recorded = quarantine->Handle(folder, nullptr, 3);
  ASSERT_FALSE(recorded);
  EXPECT_TRUE(quarantine->RecordFailedOnServer());

  set_max_pages("1073741823");
  EXPECT_TRUE(quarantine->Handle(folder, nullptr, 3));
}

TEST_F(QuarantineTest, ConstructorThrowsWithoutUidFile) {
  struct Case {
    const char* label;
    std::string uid_file;  // empty: no file
  };
  for (const Case& c : {Case{"no file", ""}, Case{"not a uid", "hello\r\n"}}) {
    SCOPED_TRACE(c.label);
    testing_support::TempDir archive;
    if (!c.uid_file.empty()) {
      testing_support::WriteFile(archive.path() / ".data/image_repo_uid.txt", c.uid_file);
    }
    ScopedLogCapture log;
    try {
      kes::Quarantine quarantine(ServerName(), archive.Wide());
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Open DB Failed");
    }
    EXPECT_TRUE(log.HasLine("ERROR", "Get repo uid failed."));
  }
}

}  // namespace
