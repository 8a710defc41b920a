/*
 * Tests RepairHistoryDao against the history table reached through the pool named "Migration":
 * what Create, Query, DoesDirExist, Find and UpdateToFixed return, the rows they leave and the log
 * lines they write. Row builds a record from its four settable fields, and Errors keeps only
 * warning and error lines. The fixture adds Create and Count helpers and a TearDown that renames
 * the table back when a test has renamed it away. The tests expect the table to be empty when each
 * one starts.
 */
#include "database/repair_history_dao.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/captured_log.h"
#include "base/code_page.h"
#include "database/dao_test_base.h"

namespace {

using database::RepairHistory;
using database::RepairHistoryDao;
using testing_support::CapturedLog;

const wchar_t kUid[] = L"1b4e28ba-2fa1-41d2-883f-0016d3cca427";
const wchar_t kOtherUid[] = L"00000000-0000-4000-8000-000000000000";

// id and field1 stay at their defaults. An empty info stays none, which Create stores as NULL.
RepairHistory Row(const std::wstring& dir, const std::wstring& uid, int status,
                  const boost::optional<std::wstring>& info = boost::none) {
  RepairHistory row;
  row.patient_dir = dir;
  row.qora_repo_uid = uid;
  row.status = status;
  row.patient_info = info;
  return row;
}

// Keeps lines whose level prefix is ERROR| or WARN|. The DEBUG lines with the SQL the DAO logs are
// dropped, so counting errors ignores them.
std::vector<std::string> Errors(const CapturedLog& log) {
  std::vector<std::string> errors;
  for (const std::string& m : log.Messages()) {
    if (m.compare(0, 6, "ERROR|") == 0 || m.compare(0, 5, "WARN|") == 0) errors.push_back(m);
  }
  return errors;
}

class RepairHistoryDaoTest : public database_testing::DaoTest {
 protected:
  // id starts at 0 and a failed Create leaves it unchanged, so this returns 0 after marking the
  // test failed.
  int Create(const RepairHistory& row) {
    int id = 0;
    EXPECT_TRUE(dao_.Create(row, id));
    return id;
  }

  int Count(const std::string& where) {
    return QueryInt("Migration", "SELECT COUNT(*) FROM history WHERE " + where);
  }

  // Only DatabaseErrorsAreLoggedAndReported sets dropped_. Renaming the table back keeps it for
  // the tests that follow.
  void TearDown() override {
    if (dropped_) Execute("Migration", "ALTER TABLE history_kept RENAME TO history");
  }

  RepairHistoryDao dao_{"Migration"};
  bool dropped_ = false;
};

TEST_F(RepairHistoryDaoTest, CreateStoresTheRowAndNeverIdOrField1) {
  CapturedLog log;
  RepairHistory row = Row(L"%ImageRepo%/A.KXM/12", kUid, 3, std::wstring(L"{\"lastName\" : \"\u00c9mile\"}"));
  // Both values must be ignored: the logged INSERT lists neither id nor field1, so the server
  // picks the id and field1 stays NULL.
  row.id = 999;
  row.field1 = std::wstring(L"Fixed");
  int id = -5;
  ASSERT_TRUE(dao_.Create(row, id));
  EXPECT_NE(id, 999);
  EXPECT_EQ(QueryInt("Migration", "SELECT id FROM history"), id);
  EXPECT_EQ(Count("field1 IS NULL AND status=3 AND patient_dir='%ImageRepo%/A.KXM/12'"), 1);

  const std::vector<std::string> messages = log.Messages();
  // Three messages come out; only the second, which holds the SQL text, is checked exactly.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1],
            "DEBUG|database::RepairHistoryDao::Create|Insert Repair History SQL: INSERT INTO "
            "history(patient_dir, patient_info, qora_repo_uid, status) OUTPUT INSERTED.id VALUES "
            "(:patient_dir, :patient_info, :qora_repo_uid, :status).");

  std::vector<RepairHistory> rows;
  // An empty status list and an empty uid apply no filter, so every row comes back.
  ASSERT_TRUE(dao_.Query({}, L"", rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, id);
  EXPECT_EQ(rows[0].patient_dir, row.patient_dir);
  EXPECT_EQ(rows[0].qora_repo_uid, kUid);
  EXPECT_EQ(rows[0].status, 3);
  ASSERT_TRUE(rows[0].patient_info);
  EXPECT_EQ(*rows[0].patient_info, *row.patient_info);
  EXPECT_FALSE(rows[0].field1);
}

TEST_F(RepairHistoryDaoTest, EmptyPatientInfoIsStoredAsNull) {
  Create(Row(L"%ImageRepo%/A.KXM/1", kUid, 3));
  EXPECT_EQ(Count("patient_info IS NULL"), 1);
  std::vector<RepairHistory> rows;
  ASSERT_TRUE(dao_.Query({}, L"", rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].patient_info);
}

TEST_F(RepairHistoryDaoTest, QuerySelectsOrdersAndAppends) {
  const int a = Create(Row(L"a", kUid, 4));
  const int b = Create(Row(L"b", kUid, 3));
  const int c = Create(Row(L"c", kOtherUid, 3));
  const int d = Create(Row(L"d", kUid, 8));
  ASSERT_TRUE(dao_.UpdateToFixed(b));  // NULL field1 sorts first

  struct Case {
    std::vector<int> statuses;
    std::wstring uid;
    std::vector<int> ids;
  };
  // Rows with a NULL field1 come first, then in ascending status. So c(3), a(4), d(8) precede the
  // fixed b. Filtering to statuses 3 and 4 of kUid leaves a, then the fixed b.
  const Case cases[] = {
      {{}, L"", {c, a, d, b}},
      {{3, 4}, kUid, {a, b}},
      {{3}, L"", {c, b}},
      {{}, kOtherUid, {c}},
      {{}, L"1B4E28BA-2FA1-41D2-883F-0016D3CCA427", {a, d, b}},  // the server ignores case
      {{11}, kUid, {}},
  };
  for (const Case& test : cases) {
    std::vector<RepairHistory> rows(1);  // appended to, not cleared
    ASSERT_TRUE(dao_.Query(test.statuses, test.uid, rows));
    std::vector<int> ids;
    for (size_t i = 1; i < rows.size(); ++i) ids.push_back(rows[i].id);
    EXPECT_EQ(ids, test.ids);
    // The row already in the vector is never overwritten, so the ids read are those from index 1
    // on.
    EXPECT_EQ(rows[0].id, 0);
  }
  std::vector<RepairHistory> rows;
  ASSERT_TRUE(dao_.Query({}, L"", rows));
  ASSERT_TRUE(dao_.Query({}, L"", rows));
  // Two unfiltered queries of four rows append to eight. rows[3] is the last of the first query,
  // b, the only fixed row.
  EXPECT_EQ(rows.size(), 8u);
  ASSERT_TRUE(rows[3].field1);
  EXPECT_EQ(*rows[3].field1, L"Fixed");
}

// A status the system does not know reads as no status, whatever the row
// before it held.
TEST_F(RepairHistoryDaoTest, UnknownStatusReadsMinusOne) {
  Create(Row(L"a", kUid, 3));
  Execute("Migration", "INSERT INTO history (patient_dir, qora_repo_uid, status) VALUES ('b', '" +
                           base::WideToUtf8(kUid) + "', 42)");
  Execute("Migration", "INSERT INTO history (patient_dir, qora_repo_uid, status) VALUES ('c', '" +
                           base::WideToUtf8(kUid) + "', -7)");
  Create(Row(L"d", kUid, 11));
  std::vector<RepairHistory> rows;
  ASSERT_TRUE(dao_.Query({}, kUid, rows));
  std::vector<std::pair<std::wstring, int>> read;
  for (const RepairHistory& row : rows) read.emplace_back(row.patient_dir, row.status);
  // The order follows the stored status, -7, 3, 11, 42, while the read values show 42 and -7 as -1
  // and keep 3 and 11.
  EXPECT_EQ(read, (std::vector<std::pair<std::wstring, int>>{
                      {L"c", -1}, {L"a", 3}, {L"d", 11}, {L"b", -1}}));
}

TEST_F(RepairHistoryDaoTest, DoesDirExistIgnoresStatusZero) {
  Create(Row(L"ok", kUid, 0));
  Create(Row(L"bad", kUid, 4));
  struct Case {
    std::wstring dir;
    std::wstring uid;
    bool exists;
  };
  const Case cases[] = {
      {L"ok", kUid, false}, {L"bad", kUid, true}, {L"bad", kOtherUid, false}, {L"none", kUid, false}};
  for (const Case& c : cases) {
    // exists starts opposite to the expected value, so each case shows that the call set it. Rows
    // with status 0, and rows of another repository, do not count.
    bool exists = !c.exists;
    ASSERT_TRUE(dao_.DoesDirExist(c.dir, c.uid, exists));
    EXPECT_EQ(exists, c.exists) << base::WideToUtf8(c.dir);
  }
}

TEST_F(RepairHistoryDaoTest, FindAppendsTheIdsOfTheRepository) {
  const int a = Create(Row(L"a", kUid, 0));
  Create(Row(L"b", kOtherUid, 3));
  const int c = Create(Row(L"c", kUid, 4));
  std::vector<int> ids = {-1};
  // Find takes rows of the uid whatever their status, 0 included, and appends their ids. Calling
  // it twice shows it never clears the vector.
  ASSERT_TRUE(dao_.Find(kUid, ids));
  ASSERT_TRUE(dao_.Find(kUid, ids));
  EXPECT_EQ(ids, (std::vector<int>{-1, a, c, a, c}));
}

TEST_F(RepairHistoryDaoTest, UpdateToFixed) {
  const int id = Create(Row(L"a", kUid, 4));
  CapturedLog log;
  ASSERT_TRUE(dao_.UpdateToFixed(id));
  EXPECT_EQ(Count("field1='Fixed'"), 1);
  EXPECT_TRUE(Errors(log).empty());
  EXPECT_TRUE(dao_.UpdateToFixed(id));  // already fixed: still one row

  // No row has id + 1, so zero affected rows gives false with a WARN rather than an ERROR.
  EXPECT_FALSE(dao_.UpdateToFixed(id + 1));
  EXPECT_EQ(Errors(log), std::vector<std::string>{
                             "WARN|database::RepairHistoryDao::UpdateToFixed|"
                             "Result of update Migration.dbo.history is invalid. affected_rows: 0."});
  // Committed: the session holds no open transaction afterwards.
  Create(Row(L"b", kUid, 4));
  EXPECT_EQ(Count("1=1"), 2);
}

TEST_F(RepairHistoryDaoTest, DatabaseErrorsAreLoggedAndReported) {
  // After the rename every statement fails with the server's invalid-object error. dropped_ makes
  // TearDown restore the table.
  Execute("Migration", "ALTER TABLE history RENAME TO history_kept");
  dropped_ = true;
  CapturedLog log;
  int id = -1;
  bool exists = true;
  std::vector<int> ids = {1};
  std::vector<RepairHistory> rows(1);
  EXPECT_FALSE(dao_.Create(Row(L"a", kUid, 4), id));
  EXPECT_FALSE(dao_.DoesDirExist(L"a", kUid, exists));
  EXPECT_FALSE(dao_.Find(kUid, ids));
  EXPECT_FALSE(dao_.Query({3}, kUid, rows));
  EXPECT_FALSE(dao_.UpdateToFixed(1));
  // The failed calls leave id at -1, and ids and rows at one element each. exists was true and
  // reads false afterwards.
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(exists);
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(rows.size(), 1u);
  const std::vector<std::string> errors = Errors(log);
  const std::string uid = base::WideToUtf8(kUid);
  // One error per call, in call order. Each starts with the method and its own text, and the
  // server's message follows "Error: ".
  const std::vector<std::string> starts = {
      "ERROR|database::RepairHistoryDao::Create|Failed to insert Migration.dbo.history in DB. Error: ",
      "ERROR|database::RepairHistoryDao::DoesDirExist|Failed to find history ids in DB. image_repo: " +
          uid + ". Error: ",
      "ERROR|database::RepairHistoryDao::Find|Failed to find history ids in DB. image_repo: " + uid +
          ". Error: ",
      "ERROR|database::RepairHistoryDao::Query|Failed to select Migration.dbo.history. Error: ",
      "ERROR|database::RepairHistoryDao::UpdateToFixed|Failed to update Migration.dbo.history in DB. "
      "id: 1. Error: ",
  };
  ASSERT_EQ(errors.size(), starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(errors[i].compare(0, starts[i].size(), starts[i]), 0) << errors[i];
    EXPECT_NE(errors[i].find("Invalid object name 'history'"), std::string::npos) << errors[i];
  }
}

TEST_F(RepairHistoryDaoTest, UnregisteredPoolFailsWithItsName) {
  // No pool named "Archive" is registered. Each of the five calls returns false and logs one
  // warning or error that names the pool in quotes.
  RepairHistoryDao dao("Archive");
  CapturedLog log;
  int id = -1;
  bool exists = true;
  std::vector<int> ids;
  std::vector<RepairHistory> rows;
  EXPECT_FALSE(dao.Create(Row(L"a", kUid, 4), id));
  EXPECT_FALSE(dao.DoesDirExist(L"a", kUid, exists));
  EXPECT_FALSE(dao.Find(kUid, ids));
  EXPECT_FALSE(dao.Query({}, L"", rows));
  EXPECT_FALSE(dao.UpdateToFixed(1));
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(exists);
  const std::vector<std::string> errors = Errors(log);
  ASSERT_EQ(errors.size(), 5u);
  for (const std::string& error : errors) {
    EXPECT_NE(error.find("\"Archive\""), std::string::npos) << error;
  }
}

}  // namespace
