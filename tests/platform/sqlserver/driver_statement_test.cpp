// Statements through unixODBC and the stand-in: parameters, results,
// transactions and errors, called the way soci's ODBC backend calls them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "platform/sqlserver/instance_layout.h"

namespace sqlserver_testing {
namespace {

// Parameters are patient_dir, patient_info, qora_repo_uid and status in that order; OUTPUT
// INSERTED.id makes the INSERT return a one-column result holding the new row's id.
const char kInsertHistory[] =
    "INSERT INTO history(patient_dir, patient_info, qora_repo_uid, status) OUTPUT INSERTED.id "
    "VALUES (?, ?, ?, ?)";

class DriverStatementTest : public OdbcTest {
 protected:
  // Binds a UTF-16 parameter as soci's wide use element does.
  void BindWide(SQLHSTMT statement, SQLUSMALLINT number, std::vector<SQLWCHAR>* text, SQLLEN* indicator) {
    *indicator = SQL_NTS;
    // Column size is the vector's element count and buffer length its byte size; with SQL_NTS the
    // length comes from a terminating zero, and the bound addresses are read at SQLExecute, so the
    // vector must outlive the execution.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                            text->size(), 0, text->data(),
                                            static_cast<SQLLEN>(text->size() * sizeof(SQLWCHAR)), indicator));
  }

  void BindInt(SQLHSTMT statement, SQLUSMALLINT number, SQLINTEGER* value, SQLLEN* indicator) {
    *indicator = 0;
    // For a fixed-size C type the length comes from the type itself; the indicator 0 only says the
    // value is not NULL.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0,
                                            0, value, sizeof(*value), indicator));
  }

  // Inserts one history row and returns its id (a NULL `info` stores NULL).
  int InsertHistory(const std::u16string& dir, const std::u16string* info, const std::u16string& uid,
                    int status) {
    // Every bound buffer below is local to this call, so execution and fetch must finish before it
    // returns; failures only EXPECT, so a failed insert returns id 0.
    SQLHSTMT statement = NewStatement();
    EXPECT_EQ(SQL_SUCCESS, SQLPrepare(statement, (SQLCHAR*)kInsertHistory, SQL_NTS))
        << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    // A NULL info still gets an empty buffer bound; the NULL comes only from the indicator set
    // after binding.
    std::vector<SQLWCHAR> dir_text = Wide(dir), info_text = Wide(info != nullptr ? *info : u""),
                          uid_text = Wide(uid);
    SQLLEN dir_ind, info_ind, uid_ind, status_ind;
    SQLINTEGER status_value = status;
    BindWide(statement, 1, &dir_text, &dir_ind);
    BindWide(statement, 2, &info_text, &info_ind);
    // Must come after BindWide, which resets the indicator to SQL_NTS; it still takes effect
    // because indicators are read at SQLExecute, not at bind time.
    if (info == nullptr) info_ind = SQL_NULL_DATA;
    BindWide(statement, 3, &uid_text, &uid_ind);
    BindInt(statement, 4, &status_value, &status_ind);
    EXPECT_EQ(SQL_SUCCESS, SQLExecute(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    SQLINTEGER id = 0;
    SQLLEN id_ind = 0;
    // The id column is bound after execution, and one fetch reads the single OUTPUT row.
    EXPECT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_SLONG, &id, 0, &id_ind));
    EXPECT_EQ(SQL_SUCCESS, SQLFetch(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    return id;
  }
};

TEST_F(DriverStatementTest, OutputInsertedReturnsTheNewIdAndCountsOneRow) {
  ConnectTo("Migration");
  // On a fresh Migration database the two runs expect ids 1 then 2, so ids start at 1 and rise by
  // one.
  for (int expected_id = 1; expected_id <= 2; ++expected_id) {
    SQLHSTMT statement = NewStatement();
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(statement, (SQLCHAR*)kInsertHistory, SQL_NTS));
    std::vector<SQLWCHAR> dir = Wide(u"%ImageRepo%\\A\\P1"), uid = Wide(u"uid");
    SQLLEN dir_ind, info_ind = SQL_NULL_DATA, uid_ind, status_ind;
    SQLINTEGER status = 3;
    BindWide(statement, 1, &dir, &dir_ind);
    // The NULL parameter is bound with no buffer at all; with SQL_NULL_DATA only the indicator may
    // be read.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 0, 0,
                                            nullptr, 0, &info_ind));
    BindWide(statement, 3, &uid, &uid_ind);
    BindInt(statement, 4, &status, &status_ind);
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    SQLLEN rows = -1;
    // The row count is 1 even though the statement also produced a result set.
    ASSERT_EQ(SQL_SUCCESS, SQLRowCount(statement, &rows));
    EXPECT_EQ(1, rows);
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(statement, &columns));
    EXPECT_EQ(1, columns);
    SQLINTEGER id = 0;
    SQLLEN id_ind = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_SLONG, &id, 0, &id_ind));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement));
    EXPECT_EQ(expected_id, id);
    // The OUTPUT result must hold exactly one row.
    EXPECT_EQ(SQL_NO_DATA, SQLFetch(statement));
  }
  EXPECT_EQ(2, QueryInteger("SELECT COUNT(*) FROM history WHERE patient_info IS NULL"));
}

TEST_F(DriverStatementTest, WideTextRoundTripsAsParameterAndColumn) {
  ConnectTo("Migration");
  // The values cover empty text, non-ASCII BMP text, a surrogate pair and a 4000-unit string.
  const std::u16string values[] = {
      u"",
      u"ASCII text",
      u"Zo\u00eb",
      u"\u60a3\u8005\u30c7\u30fc\u30bf",  // CJK
      u"\U0001F600",                      // a surrogate pair
      u"A\U0001F9B7 Zo\u00eb \u60a3",
      std::u16string(4000, u'\u00e9'),
  };
  for (const std::u16string& value : values) {
    const int id = InsertHistory(u"dir", &value, u"uid", 1);
    SQLHSTMT statement = NewStatement();
    const std::string select = "SELECT patient_info FROM history WHERE id=" + std::to_string(id);
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(statement, (SQLCHAR*)select.c_str(), SQL_NTS));
    std::vector<SQLWCHAR> buffer(value.size() + 1, 0xFFFF);
    SQLLEN length = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_WCHAR, buffer.data(),
                                      static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &length));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    EXPECT_EQ(static_cast<SQLLEN>(value.size() * sizeof(SQLWCHAR)), length);
    EXPECT_TRUE(FromWide(buffer.data(), value.size()) == value) << "value of " << value.size() << " units";
    EXPECT_EQ(0, buffer[value.size()]);
  }
  // The same text read narrow comes as UTF-8.
  const std::u16string zoe = u"Zo\u00eb \U0001F600";
  const int id = InsertHistory(u"dir", &zoe, u"uid", 1);
  SQLHSTMT statement = NewStatement();
  const std::string select = "SELECT patient_info FROM history WHERE id=" + std::to_string(id);
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(statement, (SQLCHAR*)select.c_str(), SQL_NTS));
  // The UTF-8 text of zoe is 9 bytes (1+1+2+1+4) plus its terminator, well inside 32.
  char narrow[32] = {};
  SQLLEN length = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_CHAR, narrow, sizeof(narrow), &length));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement));
  EXPECT_STREQ("Zo\xc3\xab \xf0\x9f\x98\x80", narrow);
}

TEST_F(DriverStatementTest, NullComesBackAsNullData) {
  ConnectTo("Migration");
  const int id = InsertHistory(u"dir", nullptr, u"uid", 1);
  SQLHSTMT statement = NewStatement();
  const std::string select = "SELECT patient_info, field1 FROM history WHERE id=" + std::to_string(id);
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(statement, (SQLCHAR*)select.c_str(), SQL_NTS));
  SQLWCHAR info[8];
  SQLLEN info_ind = 0;
  // Binding to a buffer of 8 units is enough: a NULL row writes only the indicator.
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_WCHAR, info, sizeof(info), &info_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement));
  EXPECT_EQ(SQL_NULL_DATA, info_ind);
  // Without an indicator a NULL cannot be told: ODBC's 22002.
  SQLWCHAR field1[8];
  SQLLEN field1_ind = 0;
  // InsertHistory never sets field1, so it is NULL as well; an unbound column read with SQLGetData
  // after the fetch reports NULL through its indicator.
  EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, 2, SQL_C_WCHAR, field1, sizeof(field1), &field1_ind));
  EXPECT_EQ(SQL_NULL_DATA, field1_ind);
  // Reading column 1 again with no indicator pointer leaves nowhere to report the NULL, hence the
  // error.
  EXPECT_EQ(SQL_ERROR, SQLGetData(statement, 1, SQL_C_WCHAR, info, sizeof(info), nullptr));
  EXPECT_EQ("22002", FirstSqlState(SQL_HANDLE_STMT, statement));
}

TEST_F(DriverStatementTest, TimestampsAndIntegersRoundTrip) {
  ConnectTo("QORA");
  SQLHSTMT insert = NewStatement();
  ASSERT_EQ(SQL_SUCCESS,
            SQLPrepare(insert,
                       (SQLCHAR*)"INSERT INTO image_repo (uid, path, active, create_time, update_time)  "
                                 "OUTPUT INSERTED.id VALUES (?, ?, ?, ?, ?)",
                       SQL_NTS));
  std::vector<SQLWCHAR> uid = Wide(u"0f8fad5b-d9cb-469f-a165-70867728950e"), path = Wide(u"/archive");
  SQLLEN uid_ind, path_ind, active_ind, create_ind = 0, update_ind = 0;
  // A negative value checks that active keeps its sign.
  SQLINTEGER active = -7;
  // 29 February 2024 is a real leap day, so it must be accepted where 30 February below is not.
  SQL_TIMESTAMP_STRUCT create_time = Timestamp(2024, 2, 29, 23, 59, 58);
  SQL_TIMESTAMP_STRUCT update_time = Timestamp(1999, 12, 31, 0, 0, 1);
  // The fraction is in nanoseconds, so 250000000 is 0.25 s; parameter 5 is declared with 3 decimal
  // digits, enough to keep it.
  update_time.fraction = 250000000;  // a quarter second
  BindWide(insert, 1, &uid, &uid_ind);
  BindWide(insert, 2, &path, &path_ind);
  BindInt(insert, 3, &active, &active_ind);
  // soci binds std::tm parameters with ODBC 2's SQL_C_TIMESTAMP.
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(insert, 4, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 19, 0,
                                          &create_time, sizeof(create_time), &create_ind));
  // Parameter 5 uses the ODBC 3 type codes with size 23 and scale 3; both this spelling and the
  // older one in parameter 4 must store and return the same values.
  ASSERT_EQ(SQL_SUCCESS,
            SQLBindParameter(insert, 5, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                             &update_time, sizeof(update_time), &update_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLExecute(insert)) << DiagnosticsOf(SQL_HANDLE_STMT, insert);

  SQLHSTMT select = NewStatement();
  ASSERT_EQ(
      SQL_SUCCESS,
      SQLExecDirect(select, (SQLCHAR*)"SELECT active, create_time, update_time FROM image_repo", SQL_NTS));
  SQLINTEGER read_active = 0;
  SQL_TIMESTAMP_STRUCT read_create = {}, read_update = {};
  SQLLEN ind[3];
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(select, 1, SQL_C_SLONG, &read_active, 0, &ind[0]));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(select, 2, SQL_C_TYPE_TIMESTAMP, &read_create, 0, &ind[1]));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(select, 3, SQL_C_TYPE_TIMESTAMP, &read_update, 0, &ind[2]));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(select)) << DiagnosticsOf(SQL_HANDLE_STMT, select);
  EXPECT_EQ(-7, read_active);
  // memcmp compares every field, fraction included, so the values must come back exactly as bound.
  EXPECT_EQ(0, std::memcmp(&create_time, &read_create, sizeof(create_time)));
  EXPECT_EQ(0, std::memcmp(&update_time, &read_update, sizeof(update_time)));
  // A fixed-size timestamp reports its struct size in bytes as its indicator.
  EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT)), ind[1]);

  // February 30th is no date: refused, as the server refuses it.
  create_time = Timestamp(2023, 2, 30, 0, 0, 0);
  // No rebind is needed: the bound create_time is read again at SQLExecute, so the new impossible
  // date is what gets sent.
  EXPECT_EQ(SQL_ERROR, SQLExecute(insert));
  EXPECT_EQ("22007", FirstSqlState(SQL_HANDLE_STMT, insert));
}

// One column's expected SQLDescribeCol result.
struct DescribedColumn {
  const char* name;
  SQLSMALLINT type;
  SQLULEN size;
  SQLSMALLINT digits;
};

TEST_F(DriverStatementTest, DescribesColumnsFromTheirDeclaredTypes) {
  ConnectTo("QORA");
  SQLHSTMT statement = NewStatement();
  ASSERT_EQ(SQL_SUCCESS,
            SQLPrepare(statement,
                       (SQLCHAR*)"SELECT id, dicom_patient_id, image_repo_id, comments, birth_date, "
                                 "sex, COUNT(*) FROM patient",
                       SQL_NTS));
  // Integers report size 10, nvarchar(n) reports n characters and nvarchar(max) 0, the timestamp
  // 23 with 3 decimal digits; COUNT(*) is named by its own text.
  const DescribedColumn expected[] = {
      {"id", SQL_INTEGER, 10, 0},
      {"dicom_patient_id", SQL_WVARCHAR, 64, 0},
      {"image_repo_id", SQL_INTEGER, 10, 0},
      {"comments", SQL_WVARCHAR, 0, 0},  // nvarchar(max)
      {"birth_date", SQL_TYPE_TIMESTAMP, 23, 3},
      {"sex", SQL_WVARCHAR, 16, 0},
      {"COUNT(*)", SQL_INTEGER, 10, 0},
  };
  // soci describes a prepared statement before executing it, and after.
  for (int pass = 0; pass < 2; ++pass) {
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(statement, &count));
    ASSERT_EQ(7, count);
    for (SQLUSMALLINT i = 0; i < 7; ++i) {
      SQLCHAR name[64];
      // Sentinel starting values (digits -1, size 99) make any field the driver leaves unset fail
      // the checks.
      SQLSMALLINT name_length = 0, type = 0, digits = -1, nullable = -1;
      SQLULEN size = 99;
      ASSERT_EQ(SQL_SUCCESS, SQLDescribeCol(statement, i + 1, name, sizeof(name), &name_length, &type, &size,
                                            &digits, &nullable));
      EXPECT_STREQ(expected[i].name, reinterpret_cast<char*>(name));
      EXPECT_EQ(expected[i].type, type) << expected[i].name;
      EXPECT_EQ(expected[i].size, size) << expected[i].name;
      EXPECT_EQ(expected[i].digits, digits) << expected[i].name;
    }
    // Executing at the end of the first pass makes the second pass describe the statement after
    // execution.
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
  }
}

TEST_F(DriverStatementTest, FetchesRowArraysColumnWiseAndRowWise) {
  ConnectTo("Migration");
  const std::u16string names[] = {u"a", u"b\u00e9", u"c\U0001F600", u"d", u"e"};
  // On a fresh table the five rows get ids 1 to 5 in the order of names.
  for (const auto& name : names) InsertHistory(name, nullptr, u"uid", 1);

  SQLHSTMT statement = NewStatement();
  ASSERT_EQ(SQL_SUCCESS,
            SQLExecDirect(statement, (SQLCHAR*)"SELECT id, patient_dir FROM history ORDER BY id", SQL_NTS));
  // A two-row array over five rows should fetch 2, 2 and then 1 row, which expected_sizes lists.
  constexpr int kRows = 2;
  constexpr int kChars = 8;
  SQLINTEGER ids[kRows];
  SQLLEN id_ind[kRows];
  // 8 units per row leave room for the longest name, 3 units with its pair, plus a terminator.
  SQLWCHAR dirs[kRows][kChars];
  SQLLEN dir_ind[kRows];
  SQLULEN fetched = 0;
  // The attributes soci sets for a bulk fetch.
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0));
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0));
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_SLONG, ids, sizeof(SQLINTEGER), id_ind));
  // In column-wise binding the buffer length is one element's size, so row r's text is found at
  // dirs[r], 16 bytes apart.
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 2, SQL_C_WCHAR, dirs, sizeof(dirs[0]), dir_ind));
  std::vector<std::u16string> read;
  const SQLULEN expected_sizes[] = {2, 2, 1};
  for (SQLULEN expected : expected_sizes) {
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    ASSERT_EQ(expected, fetched);
    for (SQLULEN r = 0; r < fetched; ++r) {
      // Ids must run 1 to 5 across all fetches, matching ORDER BY id on a fresh table.
      EXPECT_EQ(static_cast<SQLINTEGER>(read.size() + 1), ids[r]);
      // dir_ind holds byte lengths, so u"c\U0001F600" gives 6 bytes, that is 3 units.
      read.push_back(FromWide(dirs[r], dir_ind[r] / sizeof(SQLWCHAR)));
    }
  }
  EXPECT_EQ(SQL_NO_DATA, SQLFetch(statement));
  EXPECT_TRUE(std::equal(read.begin(), read.end(), std::begin(names), std::end(names)));

  // For row-wise binding the bind type is sizeof(Row) and only row 0's addresses are bound; row
  // r's fields lie r*sizeof(Row) bytes further on.
  struct Row {
    SQLINTEGER id;
    SQLLEN id_ind;
    SQLWCHAR dir[kChars];
    SQLLEN dir_ind;
  } rows[3];
  SQLHSTMT row_wise = NewStatement();
  ASSERT_EQ(
      SQL_SUCCESS,
      SQLExecDirect(row_wise, (SQLCHAR*)"SELECT id, patient_dir FROM history ORDER BY id DESC", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetStmtAttr(row_wise, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0));
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetStmtAttr(row_wise, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(3), 0));
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(row_wise, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(row_wise, 1, SQL_C_SLONG, &rows[0].id, 0, &rows[0].id_ind));
  ASSERT_EQ(SQL_SUCCESS,
            SQLBindCol(row_wise, 2, SQL_C_WCHAR, rows[0].dir, sizeof(rows[0].dir), &rows[0].dir_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(row_wise));
  ASSERT_EQ(3u, fetched);
  // With ORDER BY id DESC the three rows are ids 5, 4 and 3; the third is names[2], whose
  // surrogate pair must survive the struct layout.
  EXPECT_EQ(5, rows[0].id);
  EXPECT_EQ(3, rows[2].id);
  EXPECT_TRUE(FromWide(rows[2].dir, rows[2].dir_ind / sizeof(SQLWCHAR)) == names[2]);
}

TEST_F(DriverStatementTest, ParameterArraysRunEverySetAndStopAtAFailingOne) {
  ConnectTo("Migration");
  SQLHSTMT statement = NewStatement();
  ASSERT_EQ(SQL_SUCCESS,
            SQLPrepare(statement,
                       (SQLCHAR*)"INSERT INTO history (patient_dir, qora_repo_uid, status) VALUES (?, ?, ?)",
                       SQL_NTS));
  constexpr int kSets = 3;
  constexpr int kChars = 6;
  // Each set is kChars units, with short zero-terminated texts read through SQL_NTS.
  SQLWCHAR dirs[kSets][kChars] = {{'a', 0}, {'b', 0}, {'c', 0}};
  SQLLEN dir_ind[kSets] = {SQL_NTS, SQL_NTS, SQL_NTS};
  SQLWCHAR uid[kSets][kChars] = {{'u', 0}, {'u', 0}, {'u', 0}};
  SQLLEN uid_ind[kSets] = {SQL_NTS, SQL_NTS, SQL_NTS};
  SQLINTEGER status[kSets] = {1, 2, 3};
  SQLLEN status_ind[kSets] = {0, 0, 0};
  SQLULEN processed = 0;
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(kSets), 0));
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
  // The buffer length is one set's size, the step between sets in column-wise parameter arrays.
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, kChars, 0,
                                          dirs, sizeof(dirs[0]), dir_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, kChars, 0,
                                          uid, sizeof(uid[0]), uid_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                          status, sizeof(SQLINTEGER), status_ind));
  ASSERT_EQ(SQL_SUCCESS, SQLExecute(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
  // All three sets ran, and the row count adds them up.
  EXPECT_EQ(3u, processed);
  SQLLEN rows = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLRowCount(statement, &rows));
  EXPECT_EQ(3, rows);
  // The statuses 1, 2 and 3 sum to 6.
  EXPECT_EQ(6, QueryInteger("SELECT SUM(status) FROM history WHERE patient_dir IN ('a', 'b', 'c')"));

  // The second set breaks a NOT NULL column: the array stops there.
  dir_ind[1] = SQL_NULL_DATA;
  // With set 2 NULL in a NOT NULL column, set 1 is inserted, set 2 fails and set 3 never runs:
  // processed is 2, the diagnostic's 1-based row number is 2, and the table holds 3 + 1 = 4 rows.
  EXPECT_EQ(SQL_ERROR, SQLExecute(statement));
  EXPECT_EQ(2u, processed);
  EXPECT_EQ("23000", FirstSqlState(SQL_HANDLE_STMT, statement));
  SQLLEN row_number = 0;
  ASSERT_EQ(SQL_SUCCESS,
            SQLGetDiagField(SQL_HANDLE_STMT, statement, 1, SQL_DIAG_ROW_NUMBER, &row_number, 0, nullptr));
  EXPECT_EQ(2, row_number);
  EXPECT_EQ(4, QueryInteger("SELECT COUNT(*) FROM history"));
}

TEST_F(DriverStatementTest, ManualCommitModeCommitsAndRollsBack) {
  ConnectTo("Migration");
  // The count sees rows still uncommitted on this connection, so it reads inside the open
  // transaction.
  auto count = [this] { return QueryInteger("SELECT COUNT(*) FROM history"); };
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc(), SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
  InsertHistory(u"rolled back", nullptr, u"uid", 1);
  InsertHistory(u"rolled back too", nullptr, u"uid", 1);
  // Both uncommitted inserts are already visible before the rollback.
  EXPECT_EQ(2, count());
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_ROLLBACK))
      << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  EXPECT_EQ(0, count());

  InsertHistory(u"committed", nullptr, u"uid", 1);
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_COMMIT))
      << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  // A rollback right after the commit finds nothing to undo, so the committed row stays: count 1.
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_ROLLBACK));
  EXPECT_EQ(1, count());

  // Turning autocommit back on commits the open transaction.
  InsertHistory(u"committed by autocommit", nullptr, u"uid", 1);
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc(), SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0));
  // After switching autocommit on nothing is left open to roll back, so the count is 2: the
  // committed row plus the one the switch committed.
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_ROLLBACK));
  EXPECT_EQ(2, count());
}

// A fatal error (severity 20 and above) ends the connection that raised
// it, as the server ends its process: the open transaction rolls back and
// leaves no lock, and every later call on the connection fails as on a
// broken link, through a statement prepared before it too.
TEST_F(DriverStatementTest, AFatalErrorEndsTheConnection) {
  ConnectTo("Migration");
  // Prepared before the fatal error, to show an existing statement handle breaks too.
  SQLHSTMT prepared = NewStatement();
  ASSERT_EQ(SQL_SUCCESS, SQLPrepare(prepared, (SQLCHAR*)"SELECT COUNT(*) FROM history", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc(), SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
  InsertHistory(u"rolled back by the loss", nullptr, u"uid", 1);

  SQLHSTMT statement = SQL_NULL_HSTMT;
  // The diagnostics carry SQLSTATE 42000 then native error 50000 for the raised message.
  EXPECT_EQ(SQL_ERROR, ExecDirect("RAISERROR(N'Going.', 20, 1) WITH LOG", &statement));
  EXPECT_NE(std::string::npos, DiagnosticsOf(SQL_HANDLE_STMT, statement).find("42000 50000 "));
  EXPECT_EQ(SQL_ERROR, SQLExecute(prepared));
  EXPECT_EQ("08S01", FirstSqlState(SQL_HANDLE_STMT, prepared));
  EXPECT_EQ(SQL_ERROR, ExecDirect("SELECT 1", &statement));
  EXPECT_EQ("08S01", FirstSqlState(SQL_HANDLE_STMT, statement));
  EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_COMMIT));
  EXPECT_EQ("08S01", FirstSqlState(SQL_HANDLE_DBC, dbc()));
  EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(dbc(), SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0));
  // The dead-connection attribute is still readable after other calls fail, and reports
  // SQL_CD_TRUE.
  SQLUINTEGER dead = SQL_CD_FALSE;
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttr(dbc(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr));
  EXPECT_EQ(SQL_CD_TRUE, dead);

  const std::string file = platform::sqlserver::FindDatabaseFile(
      platform::sqlserver::FindInstanceFolder("VAVIVIRAZO"), "Migration");
  sqlite3* other = nullptr;
  // Opening the Migration file directly through SQLite, outside the driver, shows what the lost
  // connection left behind.
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "DELETE FROM history", nullptr, nullptr, nullptr))
      << sqlite3_errmsg(other);
  // The DELETE succeeding shows no lock is left, and zero changes show the uncommitted insert was
  // rolled back.
  EXPECT_EQ(0, sqlite3_changes(other));
  sqlite3_close(other);
}

TEST_F(DriverStatementTest, TextComparisonsIgnoreAsciiCase) {
  ConnectTo("Migration");
  InsertHistory(u"%ImageRepo%\\Patients\\DUPONT", nullptr, u"0F8FAD5B-D9CB", 2);
  // The row is stored in upper case and found with lower case; 'dupond' differs in a letter, so it
  // matches nothing.
  EXPECT_EQ(1, QueryInteger("SELECT COUNT(*) FROM history WHERE qora_repo_uid='0f8fad5b-d9cb' AND "
                            "patient_dir='%imagerepo%\\patients\\dupont'"));
  EXPECT_EQ(0,
            QueryInteger("SELECT COUNT(*) FROM history WHERE patient_dir='%imagerepo%\\patients\\dupond'"));
}

TEST_F(DriverStatementTest, AnUpdateOfNoRowReportsNoDataAndZeroRows) {
  ConnectTo("Migration");
  SQLHSTMT statement = SQL_NULL_HSTMT;
  // An UPDATE that matches no row returns SQL_NO_DATA, not SQL_SUCCESS, yet its row count is still
  // 0.
  EXPECT_EQ(SQL_NO_DATA, ExecDirect("UPDATE history SET field1='Fixed' WHERE id=42", &statement));
  SQLLEN rows = -1;
  ASSERT_EQ(SQL_SUCCESS, SQLRowCount(statement, &rows));
  EXPECT_EQ(0, rows);
  InsertHistory(u"dir", nullptr, u"uid", 1);
  // On the fresh table the inserted row has id 1, so this UPDATE matches exactly one row.
  EXPECT_EQ(SQL_SUCCESS, ExecDirect("UPDATE history SET field1='Fixed' WHERE id=1", &statement));
  ASSERT_EQ(SQL_SUCCESS, SQLRowCount(statement, &rows));
  EXPECT_EQ(1, rows);
}

struct BadStatement {
  std::string sql;
  const char* sqlstate;
  const char* message;
};

TEST_F(DriverStatementTest, AFailedStatementGivesTheServersSqlStateAndMessage) {
  ConnectTo("QORA");
  const std::string too_long(65, 'x');
  // Cases with an empty sqlstate must succeed, so the run also proves the connection keeps working
  // after errors; a two-statement batch is refused with HYC00.
  const BadStatement cases[] = {
      {"SELEC id FROM patient", "42000", "Incorrect syntax near 'SELEC'."},
      {"SELECT * FROM patients", "42S02", "Invalid object name 'patients'."},
      {"SELECT rivo FROM patient", "42S22", "Invalid column name 'rivo'."},
      {"USE", "42000", "Incorrect syntax near 'USE'."},
      {"UPDATE image_repo SET active=1; DELETE FROM image_repo", "HYC00", "Batches"},
      // nvarchar(64) takes no 65th character, as on the server.
      {"INSERT INTO image_repo (uid, path, active, create_time, update_time) VALUES ('', '', 0, '', '')", "",
       ""},
      {"UPDATE image_repo SET uid='" + too_long + "'", "22001", "String or binary data would be truncated."},
      {"INSERT INTO image_repo (uid, path, active, create_time) VALUES ('u', 'p', 0, '')", "23000",
       "Cannot insert the value NULL into column 'update_time', table 'image_repo'"},
      // An error the statement raises itself; a fatal one only WITH LOG.
      {"RAISERROR(N'It''s gone.', 16, 1);", "42000", "50000 [Kestrel][ODBC Driver 13 for SQL Server][SQL "
                                                       "Server]It's gone."},
      {"RAISERROR('Gone.', 20, 1)", "42000", "2754 "},
      {"RAISERROR('Gone %s.', 16, 1, 'now')", "42000", "Incorrect syntax near 'RAISERROR'."},
      {"SELECT COUNT(*) FROM patient", "", ""},
  };
  for (const BadStatement& c : cases) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    const SQLRETURN rc = ExecDirect(c.sql, &statement);
    const std::string diagnostics = DiagnosticsOf(SQL_HANDLE_STMT, statement);
    if (std::string(c.sqlstate).empty()) {
      EXPECT_EQ(SQL_SUCCESS, rc) << c.sql << "\n" << diagnostics;
      continue;
    }
    EXPECT_EQ(SQL_ERROR, rc) << c.sql;
    // Each case checks the first SQLSTATE and then that its message appears anywhere in the
    // statement's diagnostics.
    EXPECT_EQ(c.sqlstate, FirstSqlState(SQL_HANDLE_STMT, statement)) << c.sql << "\n" << diagnostics;
    EXPECT_NE(std::string::npos, diagnostics.find(c.message)) << c.sql << "\n" << diagnostics;
  }
}

// SQLite's own size limit stands in for a full disk: both are SQLITE_FULL.
TEST_F(DriverStatementTest, AFullDatabaseGivesTheServersNoSpaceError) {
  ConnectTo("QORA");
  // max_page_count is set to the current page count, so the file cannot grow; the 200-character
  // path inserts soon need a new page and fail with SQLITE_FULL, which must come out as 42000 with
  // native error 1105.
  MustExec("PRAGMA max_page_count = " + std::to_string(QueryInteger("PRAGMA page_count")));
  const std::string path(200, 'p');
  // The 1000-insert bound keeps the loop finite; the first failure is checked and ends the test.
  for (int i = 0; i < 1000; ++i) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    const std::string sql =
        "INSERT INTO image_repo (uid, path, active, create_time, update_time) VALUES ('u" +
        std::to_string(i) + "', '" + path + "', 0, '', '')";
    if (ExecDirect(sql, &statement) == SQL_SUCCESS) continue;
    EXPECT_EQ("42000", FirstSqlState(SQL_HANDLE_STMT, statement));
    EXPECT_NE(std::string::npos, DiagnosticsOf(SQL_HANDLE_STMT, statement).find("42000 1105 "))
        << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    return;
  }
  FAIL() << "the database never filled up";
}

TEST_F(DriverStatementTest, TruncatedTextWarnsAndGetDataReadsItInPieces) {
  ConnectTo("Migration");
  const std::u16string text = u"ab\U0001F600cd";  // 6 units, a pair at 2..3
  InsertHistory(text, nullptr, u"uid", 1);
  SQLHSTMT statement = NewStatement();
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(statement, (SQLCHAR*)"SELECT patient_dir FROM history", SQL_NTS));
  // 4 units are 8 bytes: room for 3 units and a terminator.
  SQLWCHAR small[4];
  SQLLEN length = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_WCHAR, small, sizeof(small), &length));
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLFetch(statement));
  EXPECT_EQ("01004", FirstSqlState(SQL_HANDLE_STMT, statement));
  // 6 units of 2 bytes make 12, reported even though the text was cut.
  EXPECT_EQ(12, length);  // the whole length, in bytes
  // Three units fit; the third would be half of the pair, so two come.
  EXPECT_TRUE(FromWide(small, 3) == std::u16string(u"ab\0", 3));

  SQLHSTMT pieces = NewStatement();
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(pieces, (SQLCHAR*)"SELECT patient_dir FROM history", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(pieces));
  std::u16string read;
  SQLRETURN rc;
  // Each call continues where the previous stopped: truncated pieces return SQL_SUCCESS_WITH_INFO,
  // the last piece SQL_SUCCESS, and then SQL_NO_DATA ends the loop.
  while ((rc = SQLGetData(pieces, 1, SQL_C_WCHAR, small, sizeof(small), &length)) != SQL_NO_DATA) {
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagnosticsOf(SQL_HANDLE_STMT, pieces);
    // On a truncated piece the length gives what remains, not what was written, so the piece is
    // taken up to its terminator; only the final piece's length is exact.
    const size_t units = rc == SQL_SUCCESS ? length / sizeof(SQLWCHAR) : 0;
    std::u16string piece(reinterpret_cast<const char16_t*>(small));
    read += rc == SQL_SUCCESS ? piece.substr(0, units) : piece;
  }
  EXPECT_TRUE(read == text);
}

// psql-style callers speak UTF-16 to the driver manager, which then calls
// the driver's W entry points.
TEST_F(DriverStatementTest, WideEntryPointsWork) {
  MakeInstance();
  // The connection string travels as UTF-16 through the W entry point; Trusted_Connection=Yes is
  // capitalised differently from the other tests.
  ASSERT_EQ(SQL_SUCCESS, ConnectWide(u"Driver={ODBC Driver 13 for SQL Server};Server=localhost\\VAVIVIRAZO;"
                                     u"Trusted_Connection=Yes;"))
      << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  SQLHSTMT statement = NewStatement();
  std::vector<SQLWCHAR> use = Wide(u"USE Migration;");
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirectW(statement, use.data(), SQL_NTS));
  std::vector<SQLWCHAR> select = Wide(u"SELECT patient_dir AS \"r\u00e9pertoire\" FROM history");
  ASSERT_EQ(SQL_SUCCESS, SQLPrepareW(statement, select.data(), SQL_NTS))
      << DiagnosticsOf(SQL_HANDLE_STMT, statement);
  SQLWCHAR name[32];
  SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  // SQLDescribeColW takes its name buffer length in characters, 32 here, and returns the name
  // length in characters too.
  ASSERT_EQ(SQL_SUCCESS,
            SQLDescribeColW(statement, 1, name, 32, &name_length, &type, &size, &digits, &nullable));
  EXPECT_TRUE(FromWide(name, name_length) == u"r\u00e9pertoire");
  EXPECT_EQ(SQL_WVARCHAR, type);
  // 1024 is the size declared for patient_dir; the non-ASCII alias comes back intact.
  EXPECT_EQ(1024u, size);
  SQLWCHAR info[64];
  SQLSMALLINT info_length = 0;
  // SQLGetInfoW takes and returns lengths in bytes, hence sizeof(info) here and the division
  // below.
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfoW(dbc(), SQL_DBMS_NAME, info, sizeof(info), &info_length));
  EXPECT_TRUE(FromWide(info, info_length / sizeof(SQLWCHAR)) == u"Microsoft SQL Server");

  std::vector<SQLWCHAR> bad = Wide(u"SELECT * FROM h\u00efstory");
  // The non-ASCII table name must come back unchanged in the error text, with state 42S02 and
  // native error 208.
  ASSERT_EQ(SQL_ERROR, SQLExecDirectW(statement, bad.data(), SQL_NTS));
  SQLWCHAR state[6], message[256];
  SQLINTEGER native = 0;
  SQLSMALLINT message_length = 0;
  // The state buffer holds 5 units plus a terminator; the message length returned is in
  // characters.
  ASSERT_EQ(SQL_SUCCESS,
            SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &native, message, 256, &message_length));
  EXPECT_TRUE(FromWide(state, 5) == u"42S02");
  EXPECT_EQ(208, native);
  const std::u16string text = FromWide(message, message_length);
  EXPECT_NE(std::u16string::npos, text.find(u"Invalid object name 'h\u00efstory'."));
}

TEST_F(DriverStatementTest, ReportsTheServerItStandsInFor) {
  ConnectTo("QORA");
  char name[64] = {};
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(dbc(), SQL_DBMS_NAME, name, sizeof(name), &length));
  EXPECT_STREQ("Microsoft SQL Server", name);
  // SQL_DATABASE_NAME reports the current database, spelled as it was given to ConnectTo.
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(dbc(), SQL_DATABASE_NAME, name, sizeof(name), &length));
  EXPECT_STREQ("QORA", name);
}

}  // namespace
}  // namespace sqlserver_testing
