// Every statement the system sends to the imaging server's databases, with
// its parameters bound as soci binds them (":name" turned into "?", wide text
// as SQL_C_WCHAR, integers as SQL_C_SLONG, std::tm as SQL_C_TIMESTAMP, empty
// optionals as NULL), run in the order a migration runs them against a fresh
// instance.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "odbc_fixture.h"

namespace sqlserver_testing {
namespace {

// A statement text with ":name" placeholders and a value for each name.
class NamedStatement {
 public:
  NamedStatement(SQLHSTMT statement, const std::string& text) : statement_(statement) {
    // soci's rewrite: each ":name" becomes "?", in order.
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != ':') {
        odbc_text_.push_back(text[i]);
        continue;
      }
      std::string name;
      while (i + 1 < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_')) {
        name.push_back(text[++i]);
      }
      names_.push_back(name);
      odbc_text_.push_back('?');
    }
  }

  NamedStatement& Wide(const std::string& name, const std::u16string& value) {
    Value& v = values_[name];
    v.c_type = SQL_C_WCHAR;
    v.text = sqlserver_testing::Wide(value);
    v.indicator = SQL_NTS;
    return *this;
  }
  NamedStatement& NullWide(const std::string& name) {
    Wide(name, u"");
    values_[name].indicator = SQL_NULL_DATA;
    return *this;
  }
  NamedStatement& Int(const std::string& name, SQLINTEGER value) {
    Value& v = values_[name];
    v.c_type = SQL_C_SLONG;
    v.integer = value;
    v.indicator = 0;
    return *this;
  }
  NamedStatement& Tm(const std::string& name, const SQL_TIMESTAMP_STRUCT& value) {
    Value& v = values_[name];
    v.c_type = SQL_C_TIMESTAMP;
    v.time = value;
    v.indicator = 0;
    return *this;
  }
  NamedStatement& NullTm(const std::string& name) {
    Tm(name, SQL_TIMESTAMP_STRUCT{});
    values_[name].indicator = SQL_NULL_DATA;
    return *this;
  }

  // Prepares, binds every name and executes; the driver manager's answer.
  SQLRETURN Execute() {
    SQLRETURN rc = SQLPrepare(statement_, (SQLCHAR*)odbc_text_.c_str(), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) return rc;
    for (size_t i = 0; i < names_.size(); ++i) {
      auto it = values_.find(names_[i]);
      if (it == values_.end()) {
        ADD_FAILURE() << "no value for :" << names_[i] << " in " << odbc_text_;
        return SQL_ERROR;
      }
      Value& v = it->second;
      const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
      if (v.c_type == SQL_C_WCHAR) {
        rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, v.text.size(),
                              0, v.text.data(), static_cast<SQLLEN>(v.text.size() * sizeof(SQLWCHAR)),
                              &v.indicator);
      } else if (v.c_type == SQL_C_SLONG) {
        rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v.integer,
                              sizeof(v.integer), &v.indicator);
      } else {
        rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 19, 0,
                              &v.time, sizeof(v.time), &v.indicator);
      }
      if (!SQL_SUCCEEDED(rc)) return rc;
    }
    SQLCloseCursor(statement_);  // as soci does before every execution
    return SQLExecute(statement_);
  }

  const std::string& odbc_text() const { return odbc_text_; }

 private:
  struct Value {
    SQLSMALLINT c_type = SQL_C_SLONG;
    std::vector<SQLWCHAR> text;
    SQLINTEGER integer = 0;
    SQL_TIMESTAMP_STRUCT time = {};
    SQLLEN indicator = 0;
  };

  SQLHSTMT statement_;
  std::string odbc_text_;
  std::vector<std::string> names_;
  std::map<std::string, Value> values_;
};

// One fetched row, each column read by the C type its description calls
// for (as soci's dynamic rows do) and shown as text; NULL reads "NULL".
using Row = std::map<std::string, std::string>;

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

std::vector<Row> FetchAll(SQLHSTMT statement) {
  SQLSMALLINT count = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(statement, &count));
  std::vector<Row> rows;
  while (SQLFetch(statement) == SQL_SUCCESS) {
    Row row;
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
      SQLCHAR name[128];
      SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      EXPECT_EQ(SQL_SUCCESS, SQLDescribeCol(statement, c, name, sizeof(name), &name_length, &type, &size,
                                            &digits, &nullable));
      const std::string key = reinterpret_cast<char*>(name);
      SQLLEN indicator = 0;
      if (type == SQL_INTEGER) {
        SQLINTEGER value = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, c, SQL_C_SLONG, &value, 0, &indicator));
        row[key] = indicator == SQL_NULL_DATA ? "NULL" : std::to_string(value);
      } else if (type == SQL_TYPE_TIMESTAMP) {
        SQL_TIMESTAMP_STRUCT ts = {};
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, c, SQL_C_TYPE_TIMESTAMP, &ts, 0, &indicator));
        row[key] = indicator == SQL_NULL_DATA
                       ? "NULL"
                       : std::to_string(ts.year) + "-" + std::to_string(ts.month) + "-" +
                             std::to_string(ts.day) + " " + std::to_string(ts.hour) + ":" +
                             std::to_string(ts.minute) + ":" + std::to_string(ts.second);
      } else {
        EXPECT_EQ(SQL_WVARCHAR, type) << key;
        SQLWCHAR text[2048];
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, c, SQL_C_WCHAR, text, sizeof(text), &indicator));
        row[key] = indicator == SQL_NULL_DATA ? "NULL" : Narrow(FromWide(text, indicator / sizeof(SQLWCHAR)));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

class SystemStatementsTest : public OdbcTest {
 protected:
  // Runs a statement that must succeed (SQL_NO_DATA is success to soci).
  SQLHSTMT Run(NamedStatement&& statement_text, SQLHSTMT statement) {
    const SQLRETURN rc = statement_text.Execute();
    EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_NO_DATA) << statement_text.odbc_text() << "\n"
                                                        << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    return statement;
  }
  SQLHSTMT Run(const std::string& text, const std::function<void(NamedStatement&)>& bind = nullptr) {
    SQLHSTMT statement = NewStatement();
    NamedStatement named(statement, text);
    if (bind) bind(named);
    return Run(std::move(named), statement);
  }
  long long RowsAffected(SQLHSTMT statement) {
    SQLLEN rows = -2;
    EXPECT_EQ(SQL_SUCCESS, SQLRowCount(statement, &rows));
    return rows;
  }
  // The single integer of the statement's one row (COUNT(*), INSERTED.id).
  int SingleInteger(SQLHSTMT statement) {
    SQLINTEGER value = -1;
    SQLLEN indicator = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_SLONG, &value, 0, &indicator));
    EXPECT_EQ(SQL_SUCCESS, SQLFetch(statement)) << DiagnosticsOf(SQL_HANDLE_STMT, statement);
    EXPECT_EQ(SQL_NO_DATA, SQLFetch(statement));
    return value;
  }
  void Autocommit(bool on) {
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(
                               dbc(), SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0));
  }
  void Commit() {
    ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_COMMIT))
        << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
    Autocommit(true);
  }
};

const char kRepoUid[] = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST_F(SystemStatementsTest, ImageRepositoryStatements) {
  MakeInstance();
  ASSERT_EQ(SQL_SUCCESS, Connect(TrustedConnectionString())) << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  Run("USE QORA;");
  const SQL_TIMESTAMP_STRUCT created = Timestamp(2024, 5, 6, 7, 8, 9);
  const SQL_TIMESTAMP_STRUCT updated = Timestamp(2024, 5, 7, 10, 11, 12);
  auto by_uid = [](NamedStatement& s) { s.Wide("uid", u"0f8fad5b-d9cb-469f-a165-70867728950e"); };

  EXPECT_TRUE(FetchAll(Run("SELECT * FROM image_repo WHERE uid=:uid", by_uid)).empty());

  Autocommit(false);
  SQLHSTMT insert =
      Run("INSERT INTO image_repo (uid, path, active, create_time, update_time)  OUTPUT INSERTED.id "
          "VALUES (:uid, :path, :active, :create_time, :update_time)",
          [&](NamedStatement& s) {
            s.Wide("uid", u"0f8fad5b-d9cb-469f-a165-70867728950e").Wide("path", u"D:\\repo").Int("active", 0);
            s.Tm("create_time", created).Tm("update_time", created).Int("id", 0);
          });
  EXPECT_EQ(1, SingleInteger(insert));
  Commit();

  std::vector<Row> rows = FetchAll(Run("SELECT * FROM image_repo WHERE uid=:uid", by_uid));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ((Row{{"id", "1"},
                 {"uid", kRepoUid},
                 {"path", "D:\\repo"},
                 {"active", "0"},
                 {"create_time", "2024-5-6 7:8:9"},
                 {"update_time", "2024-5-6 7:8:9"}}),
            rows[0]);

  // Updating the repository as the active one: deactivation, then the update.
  Autocommit(false);
  SQLHSTMT deactivate = Run("UPDATE image_repo SET active=0  WHERE active=1");
  EXPECT_EQ(0, RowsAffected(deactivate));
  SQLHSTMT update =
      Run("UPDATE image_repo SET uid=:uid, path=:path, active=:active, create_time=:create_time, "
          "update_time=:update_time WHERE id=:id",
          [&](NamedStatement& s) {
            s.Wide("uid", u"0f8fad5b-d9cb-469f-a165-70867728950e").Wide("path", u"E:\\repo").Int("active", 1);
            s.Tm("create_time", created).Tm("update_time", updated).Int("id", 1);
          });
  EXPECT_EQ(1, RowsAffected(update));
  Commit();

  rows = FetchAll(Run("SELECT * FROM image_repo WHERE active=1"));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("E:\\repo", rows[0]["path"]);
  EXPECT_EQ("2024-5-7 10:11:12", rows[0]["update_time"]);
  rows = FetchAll(Run("SELECT * FROM image_repo WHERE id=:id", [](NamedStatement& s) { s.Int("id", 1); }));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("1", rows[0]["active"]);
  // The next deactivation finds the active row.
  EXPECT_EQ(1, RowsAffected(Run("UPDATE image_repo SET active=0  WHERE active=1")));
}

TEST_F(SystemStatementsTest, ServerPatientWriterStatements) {
  MakeInstance();
  ASSERT_EQ(SQL_SUCCESS, Connect(TrustedConnectionString())) << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  Run("USE QORA;");
  const SQL_TIMESTAMP_STRUCT now = Timestamp(2024, 5, 6, 7, 8, 9);
  SingleInteger(
      Run("INSERT INTO image_repo (uid, path, active, create_time, update_time)  OUTPUT INSERTED.id "
          "VALUES (:uid, :path, :active, :create_time, :update_time)",
          [&](NamedStatement& s) {
            s.Wide("uid", u"repo")
                .Wide("path", u"D:\\repo")
                .Int("active", 0)
                .Tm("create_time", now)
                .Tm("update_time", now);
          }));
  const std::string kFindDir =
      "SELECT COUNT(*) FROM patient_dir AS D INNER JOIN patient AS P ON D.patient_id=P.id "
      "WHERE D.path=:path AND D.active=1 AND P.image_repo_id=:image_repo_id";
  const std::string kFindId =
      "SELECT COUNT(*) FROM patient WHERE dicom_patient_id=:dicom_patient_id AND deleted=0";
  auto find_dir = [&](int repo) {
    return SingleInteger(Run(kFindDir, [&](NamedStatement& s) {
      s.Wide("path", u"%ImageRepo%\\A\\P1").Int("image_repo_id", repo);
    }));
  };
  auto find_id = [&](const std::u16string& id) {
    return SingleInteger(Run(kFindId, [&](NamedStatement& s) { s.Wide("dicom_patient_id", id); }));
  };
  EXPECT_EQ(0, find_dir(1));
  EXPECT_EQ(0, find_id(u"P1"));

  Autocommit(false);
  SQLHSTMT patient = Run(
      "INSERT INTO patient (dicom_patient_id, image_repo_id, dpms, ssn, last_name, first_name, middle_name, "
      "prefix_name, suffix_name, first_name_ideogram, last_name_ideogram, sex, birth_date, pregnancy_status, "
      "address, town, postal_code, cell_phone, home_phone, work_phone, comments, email, photo, deleted, "
      "create_time, update_time, delete_time)  OUTPUT INSERTED.id VALUES (:dicom_patient_id, :image_repo_id, "
      ":dpms, :ssn, :last_name, :first_name, :middle_name, :prefix_name, :suffix_name, :first_name_ideogram, "
      ":last_name_ideogram, :sex, :birth_date, :pregnancy_status, :address, :town, :postal_code, "
      ":cell_phone, "
      ":home_phone, :work_phone, :comments, :email, :photo, :deleted, :create_time, :update_time, "
      ":delete_time)",
      [&](NamedStatement& s) {
        s.Int("id", 0).Wide("dicom_patient_id", u"P1").Int("image_repo_id", 1).Wide("dpms", u"1234");
        s.Wide("ssn", u"")
            .Wide("last_name", u"Lef\u00e8vre")
            .Wide("first_name", u"Zo\u00eb")
            .Wide("middle_name", u"");
        s.Wide("prefix_name", u"").Wide("suffix_name", u"").Wide("first_name_ideogram", u"\u60a3");
        s.Wide("last_name_ideogram", u"\U0001F9B7")
            .Wide("sex", u"F")
            .Tm("birth_date", Timestamp(1980, 1, 31, 0, 0, 0));
        s.Int("pregnancy_status", 4)
            .Wide("address", u"1 rue X")
            .Wide("town", u"Lyon")
            .Wide("postal_code", u"69001");
        s.Wide("cell_phone", u"")
            .Wide("home_phone", u"")
            .Wide("work_phone", u"")
            .Wide("comments", u"line1\r\nline2");
        s.Wide("email", u"").Wide("photo", u"%ImageRepo%\\A\\P1\\.data\\PQPAT.JPG").Int("deleted", 0);
        s.Tm("create_time", now).Tm("update_time", now).NullTm("delete_time");
      });
  const int patient_id = SingleInteger(patient);
  EXPECT_EQ(1, patient_id);
  SQLHSTMT dir =
      Run("INSERT INTO patient_dir (path, active, patient_id)  VALUES (:path, :active, :patient_id)",
          [&](NamedStatement& s) {
            s.Int("id", 0).Wide("path", u"%ImageRepo%\\A\\P1").Int("active", 1).Int("patient_id", patient_id);
          });
  EXPECT_EQ(1, RowsAffected(dir));
  Commit();

  EXPECT_EQ(1, find_dir(1));
  EXPECT_EQ(0, find_dir(2));  // another repository's folder
  EXPECT_EQ(1, find_id(u"P1"));
  EXPECT_EQ(1, find_id(u"p1"));  // identifiers compare ignoring case, as on the server
  const std::vector<Row> rows = FetchAll(Run("SELECT * FROM patient"));
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("1980-1-31 0:0:0", rows[0].at("birth_date"));
  EXPECT_EQ("NULL", rows[0].at("delete_time"));
  EXPECT_EQ("Lef?vre", rows[0].at("last_name"));
  EXPECT_EQ(28u, rows[0].size());
}

TEST_F(SystemStatementsTest, RepairHistoryStatements) {
  MakeInstance();
  ASSERT_EQ(SQL_SUCCESS, Connect(SqlLoginConnectionString("sa", kSaPassword)))
      << DiagnosticsOf(SQL_HANDLE_DBC, dbc());
  Run("USE Migration;");
  const std::string kInsert =
      "INSERT INTO history(patient_dir, patient_info, qora_repo_uid, status) OUTPUT INSERTED.id "
      "VALUES (:patient_dir, :patient_info, :qora_repo_uid, :status)";
  struct Entry {
    std::u16string dir;
    bool has_info;
    int status;
  };
  const Entry entries[] = {{u"%ImageRepo%\\A\\P1", true, 3},
                           {u"%ImageRepo%\\A\\P2", false, 4},
                           {u"%ImageRepo%\\A\\P3", true, 0},
                           {u"%ImageRepo%\\B\\P4", true, 2}};
  int expected_id = 1;
  for (const Entry& entry : entries) {
    Autocommit(false);
    SQLHSTMT insert = Run(kInsert, [&](NamedStatement& s) {
      s.Int("id", 0)
          .Wide("patient_dir", entry.dir)
          .Wide("qora_repo_uid", u"repo")
          .Int("status", entry.status);
      if (entry.has_info) {
        s.Wide("patient_info",
               u"{\n\t\"birthDate\" : \"\",\n\t\"firstName\" : \"Zo\u00eb\",\n\t\"lastName\" : \"L\"\n}");
      } else {
        s.NullWide("patient_info");
      }
      s.NullWide("field1");
    });
    EXPECT_EQ(expected_id++, SingleInteger(insert));
    Commit();
  }

  auto exists = [&](const std::u16string& dir) {
    return SingleInteger(
        Run("SELECT COUNT(*) FROM history WHERE qora_repo_uid=:qora_repo_uid AND patient_dir=:patient_dir "
            "AND status!=0",
            [&](NamedStatement& s) { s.Wide("qora_repo_uid", u"repo").Wide("patient_dir", dir); }));
  };
  EXPECT_EQ(1, exists(u"%ImageRepo%\\A\\P1"));
  EXPECT_EQ(0, exists(u"%ImageRepo%\\A\\P3"));  // recorded only with status 0

  EXPECT_EQ(4u,
            FetchAll(Run("SELECT id FROM history WHERE qora_repo_uid=:qora_repo_uid", [](NamedStatement& s) {
              s.Wide("qora_repo_uid", u"repo");
            })).size());

  std::vector<Row> rows =
      FetchAll(Run("SELECT * FROM history WHERE qora_repo_uid=:qora_repo_uid AND (status=3 OR status=4) "
                   "ORDER BY field1 ASC, "
                   "status ASC",
                   [](NamedStatement& s) { s.Wide("qora_repo_uid", u"repo"); }));
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("3", rows[0]["status"]);
  EXPECT_EQ("NULL", rows[1]["patient_info"]);
  EXPECT_EQ("NULL", rows[1]["field1"]);
  EXPECT_EQ(1u,
            FetchAll(Run("SELECT * FROM history WHERE (status=2) ORDER BY field1 ASC, status ASC")).size());
  EXPECT_EQ(
      4u,
      FetchAll(Run("SELECT * FROM history WHERE qora_repo_uid=:qora_repo_uid ORDER BY field1 ASC, status ASC",
                   [](NamedStatement& s) { s.Wide("qora_repo_uid", u"repo"); }))
          .size());

  Autocommit(false);
  SQLHSTMT fixed = Run("UPDATE history SET field1=:field1 WHERE id=:id",
                       [](NamedStatement& s) { s.Wide("field1", u"Fixed").Int("id", 2); });
  EXPECT_EQ(1, RowsAffected(fixed));
  SQLHSTMT missing = Run("UPDATE history SET field1=:field1 WHERE id=:id",
                         [](NamedStatement& s) { s.Wide("field1", u"Fixed").Int("id", 99); });
  EXPECT_EQ(0, RowsAffected(missing));
  Commit();

  // NULLs sort first, as on SQL Server: the fixed row comes last.
  rows = FetchAll(Run("SELECT * FROM history ORDER BY field1 ASC, status ASC"));
  ASSERT_EQ(4u, rows.size());
  EXPECT_EQ("0", rows[0]["status"]);
  EXPECT_EQ("Fixed", rows[3]["field1"]);
  EXPECT_EQ("2", rows[3]["id"]);
}

}  // namespace
}  // namespace sqlserver_testing
