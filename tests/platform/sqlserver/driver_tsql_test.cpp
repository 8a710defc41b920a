// T-SQL that SQLite does not speak, through unixODBC and the stand-in: what
// it translates behaves as on the server, what it cannot keep is refused,
// and narrow reads hand out whole characters only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbc_fixture.h"

namespace sqlserver_testing {
namespace {

class DriverTsqlTest : public OdbcTest {
 protected:
  // Runs `sql` and reads the first column of its first row as UTF-8 text.
  std::string QueryText(const std::string& sql) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, ExecDirect(sql, &statement)) << sql << "\n"
                                                        << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    EXPECT_EQ(SQL_SUCCESS, SQLFetch(statement)) << sql;
    char text[256] = {};
    SQLLEN length = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, 1, SQL_C_CHAR, text, sizeof(text), &length)) << sql;
    return length == SQL_NULL_DATA ? "<NULL>" : std::string(text, static_cast<size_t>(length));
  }

  // Inserts `value` as a bound UTF-16 parameter, as the system does.
  SQLRETURN InsertName(const std::u16string& value, SQLHSTMT* statement) {
    *statement = NewStatement();
    std::vector<SQLWCHAR> text = Wide(value);
    SQLLEN indicator = SQL_NTS;
    EXPECT_EQ(SQL_SUCCESS,
              SQLBindParameter(*statement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, text.size(), 0,
                               text.data(), static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR)), &indicator));
    return SQLExecDirect(*statement, (SQLCHAR*)"INSERT INTO t (name) VALUES (?)", SQL_NTS);
  }
};

TEST_F(DriverTsqlTest, AnIdentityKeyNumbersTheRowsAndOutputReturnsIt) {
  ConnectTo("Migration");
  MustExec("CREATE TABLE t (id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(10))");
  for (int expected = 1; expected <= 3; ++expected) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, ExecDirect("INSERT INTO t (name) OUTPUT INSERTED.id VALUES (N'n')", &statement))
        << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    SQLINTEGER id = 0;
    SQLLEN indicator = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_SLONG, &id, 0, &indicator));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement));
    EXPECT_NE(SQL_NULL_DATA, indicator);
    EXPECT_EQ(expected, id);
  }
  // A deleted number is not given again, as on the server.
  MustExec("DELETE FROM t WHERE id = 3");
  MustExec("INSERT INTO t (name) VALUES (N'n')");
  EXPECT_EQ(4, QueryInteger("SELECT MAX(id) FROM t"));
  EXPECT_EQ(0, QueryInteger("SELECT COUNT(*) FROM t WHERE id IS NULL"));
  // The columns still describe as declared.
  SQLHSTMT statement = SQL_NULL_HSTMT;
  ASSERT_EQ(SQL_SUCCESS, ExecDirect("SELECT id, name FROM t", &statement));
  SQLSMALLINT type = 0, digits = 0, nullable = 0, name_length = 0;
  SQLULEN size = 0;
  SQLCHAR name[32];
  ASSERT_EQ(SQL_SUCCESS,
            SQLDescribeCol(statement, 1, name, sizeof(name), &name_length, &type, &size, &digits, &nullable));
  EXPECT_EQ(SQL_INTEGER, type);
  ASSERT_EQ(SQL_SUCCESS,
            SQLDescribeCol(statement, 2, name, sizeof(name), &name_length, &type, &size, &digits, &nullable));
  EXPECT_EQ(SQL_WVARCHAR, type);
  EXPECT_EQ(10u, size);
}

TEST_F(DriverTsqlTest, AnIdentityItCannotKeepIsRefusedAndNoTableIsMade) {
  ConnectTo("Migration");
  for (const char* sql : {
           "CREATE TABLE t (id int IDENTITY(100,1) PRIMARY KEY, name nvarchar(10))",
           "CREATE TABLE t (id int IDENTITY(1,2) PRIMARY KEY)",
           "CREATE TABLE t (id bigint IDENTITY(1,1) PRIMARY KEY)",
           "CREATE TABLE t (id int IDENTITY(1,1), name nvarchar(10))",
       }) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_ERROR, ExecDirect(sql, &statement)) << sql;
    EXPECT_EQ("42000", FirstSqlState(SQL_HANDLE_STMT, statement)) << sql;
    const std::string diagnostics = DiagnosticsOf(SQL_HANDLE_STMT, statement);
    EXPECT_NE(std::string::npos, diagnostics.find("The SQL Server stand-in does not support")) << diagnostics;
  }
  SQLHSTMT statement = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_ERROR, ExecDirect("SELECT * FROM t", &statement));
  EXPECT_EQ("42S02", FirstSqlState(SQL_HANDLE_STMT, statement));
}

// nvarchar(n) holds n UTF-16 units, in a database's file as in master.
TEST_F(DriverTsqlTest, NvarcharLimitsHoldInEveryNewTable) {
  struct Case {
    std::u16string value;
    bool fits;
  };
  const Case cases[] = {
      {u"", true},
      {u"abcdefghij", true},
      {u"abcdefghijk", false},
      {u"\u00e9\u00e9\u00e9\u00e9\u00e9\u20ac\u20ac\u20ac\u20ac\u20ac", true},  // 25 UTF-8 bytes, 10 units
      {u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", true},            // 10 units
      {u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600x", false},          // 11 units
  };
  ConnectTo("Migration");
  for (const char* database : {"Migration", "master"}) {
    SCOPED_TRACE(database);
    MustExec(std::string("USE ") + database);
    MustExec("CREATE TABLE t (name nvarchar(10) NOT NULL, note nvarchar(max) NULL)");
    for (const Case& c : cases) {
      SQLHSTMT statement = SQL_NULL_HSTMT;
      const SQLRETURN rc = InsertName(c.value, &statement);
      if (c.fits) {
        EXPECT_EQ(SQL_SUCCESS, rc) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
        continue;
      }
      EXPECT_EQ(SQL_ERROR, rc);
      EXPECT_EQ("22001", FirstSqlState(SQL_HANDLE_STMT, statement))
          << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    }
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_ERROR, ExecDirect("UPDATE t SET name = name || N'xxxxxxxxxx'", &statement));
    EXPECT_EQ("22001", FirstSqlState(SQL_HANDLE_STMT, statement));
    MustExec("UPDATE t SET note = '" + std::string(5000, 'n') + "'");
    MustExec("ALTER TABLE t ADD extra nvarchar(2) NULL");
    MustExec("UPDATE t SET extra = N'ab'");
    EXPECT_EQ(SQL_ERROR, ExecDirect("UPDATE t SET extra = N'abc'", &statement));
    EXPECT_EQ("22001", FirstSqlState(SQL_HANDLE_STMT, statement));
    EXPECT_EQ(4, QueryInteger("SELECT COUNT(*) FROM t"));
  }
}

TEST_F(DriverTsqlTest, NationalLiteralsAndLenWorkAsOnTheServer) {
  ConnectTo("Migration");
  MustExec("INSERT INTO history (patient_dir, qora_repo_uid, status) VALUES (N'Z\xC3\xBCrich', N'u', 1)");
  struct Case {
    const char* sql;
    const char* value;
  };
  const Case cases[] = {
      {"SELECT N'Z\xC3\xBCrich'", "Z\xC3\xBCrich"},
      {"SELECT N'it''s'", "it's"},
      {"SELECT patient_dir FROM history WHERE patient_dir = N'Z\xC3\xBCrich'", "Z\xC3\xBCrich"},
      // LEN counts characters and leaves out trailing blanks only.
      {"SELECT LEN(N'abc  ')", "3"},
      {"SELECT LEN('  a')", "3"},
      {"SELECT LEN(N'')", "0"},
      {"SELECT LEN(N'   ')", "0"},
      {"SELECT LEN(N'\xC3\xA9\xE2\x82\xAC')", "2"},
      {"SELECT LEN(12345)", "5"},
      {"SELECT LEN(NULL)", "<NULL>"},
      {"SELECT LEN(patient_dir) FROM history", "6"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, QueryText(c.sql)) << c.sql;
}

// "a", "é", "€", "😀", "b": 1 + 2 + 3 + 4 + 1 bytes.
const char* const kCharacters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "b"};

// The whole characters that fit in `room` bytes.
std::string WholeCharacters(size_t room) {
  std::string text;
  for (const char* character : kCharacters) {
    if (text.size() + std::string(character).size() > room) break;
    text += character;
  }
  return text;
}

TEST_F(DriverTsqlTest, NarrowReadsNeverCutACharacter) {
  ConnectTo("Migration");
  const std::string whole = WholeCharacters(100);
  MustExec("INSERT INTO history (patient_dir, qora_repo_uid, status) VALUES (N'" + whole + "', N'u', 1)");
  // Bound columns: every buffer size from a terminator alone to room for all.
  for (size_t size = 1; size <= whole.size() + 1; ++size) {
    SCOPED_TRACE(size);
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, ExecDirect("SELECT patient_dir FROM history", &statement));
    std::vector<char> buffer(size, '?');
    SQLLEN length = 0;
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindCol(statement, 1, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(size), &length));
    const SQLRETURN rc = SQLFetch(statement);
    const bool fits = size > whole.size();
    EXPECT_EQ(fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO, rc);
    if (!fits) {
      EXPECT_EQ("01004", FirstSqlState(SQL_HANDLE_STMT, statement));
    }
    EXPECT_EQ(static_cast<SQLLEN>(whole.size()), length);
    EXPECT_EQ(WholeCharacters(size - 1), std::string(buffer.data()));
  }
  // SQLGetData in pieces of at most four bytes: each piece whole characters.
  SQLHSTMT statement = SQL_NULL_HSTMT;
  ASSERT_EQ(SQL_SUCCESS, ExecDirect("SELECT patient_dir FROM history", &statement));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement));
  std::vector<std::string> pieces;
  char buffer[5];
  SQLLEN length = 0;
  SQLRETURN rc;
  while ((rc = SQLGetData(statement, 1, SQL_C_CHAR, buffer, sizeof(buffer), &length)) != SQL_NO_DATA &&
         pieces.size() < 10) {
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    pieces.push_back(buffer);
  }
  const std::vector<std::string> expected = {"a\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "b"};
  EXPECT_EQ(expected, pieces);
}

}  // namespace
}  // namespace sqlserver_testing
