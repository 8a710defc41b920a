#include "platform/sqlserver/tsql.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace sqlserver {
namespace {

struct SqlCase {
  const char* tsql;
  const char* sqlite;
};

TEST(TsqlTest, OutputInsertedBecomesReturning) {
  const SqlCase cases[] = {
      // The texts the system builds: two blanks before OUTPUT, or none
      // between the table and its column list.
      {"INSERT INTO image_repo (uid, path)  OUTPUT INSERTED.id VALUES (?, ?)",
       "INSERT INTO image_repo (uid, path)   VALUES (?, ?) RETURNING id"},
      {"INSERT INTO history(a, b) OUTPUT INSERTED.id VALUES (?, ?)",
       "INSERT INTO history(a, b)  VALUES (?, ?) RETURNING id"},
      {"insert into t (a) output inserted.[id], inserted.a values ('x');",
       "insert into t (a)  values ('x') RETURNING [id], a;"},
      {"INSERT INTO t (a) OUTPUT INSERTED.id SELECT a FROM s",
       "INSERT INTO t (a)  SELECT a FROM s RETURNING id"},
      // Nothing else changes: no OUTPUT clause, OUTPUT inside a literal or a
      // subquery, other statements.
      {"INSERT INTO patient_dir (path, active, patient_id)  VALUES (?, ?, ?)",
       "INSERT INTO patient_dir (path, active, patient_id)  VALUES (?, ?, ?)"},
      {"INSERT INTO t (a) VALUES ('OUTPUT INSERTED.id VALUES')",
       "INSERT INTO t (a) VALUES ('OUTPUT INSERTED.id VALUES')"},
      {"UPDATE history SET field1=? WHERE id=?", "UPDATE history SET field1=? WHERE id=?"},
      {"SELECT COUNT(*) FROM patient WHERE dicom_patient_id=? AND deleted=0",
       "SELECT COUNT(*) FROM patient WHERE dicom_patient_id=? AND deleted=0"},
      // A clause it cannot read stays for SQLite to refuse.
      {"INSERT INTO t (a) OUTPUT DELETED.id VALUES (1)", "INSERT INTO t (a) OUTPUT DELETED.id VALUES (1)"},
  };
  for (const SqlCase& c : cases) {
    Translation translation;
    DiagRecord error;
    ASSERT_TRUE(TranslateTsql(c.tsql, &translation, &error)) << c.tsql;
    EXPECT_EQ(Translation::Kind::kSql, translation.kind);
    EXPECT_EQ(c.sqlite, translation.sql) << c.tsql;
  }
}

TEST(TsqlTest, NationalLiteralsLenAndCreateTableBecomeSqlite) {
  const SqlCase cases[] = {
      {"SELECT N'caf\xC3\xA9', n'x' FROM t WHERE a=N'b'", "SELECT 'caf\xC3\xA9', 'x' FROM t WHERE a='b'"},
      // A word N, an N inside a literal or name, a string after a blank: no prefix.
      {"SELECT N 'a', 'N''b', [N]'c' FROM t", "SELECT N 'a', 'N''b', [N]'c' FROM t"},
      {"SELECT LEN(name) FROM t WHERE LEN (N'a ') > len(LEN(b))",
       "SELECT length(rtrim(name, ' ')) FROM t WHERE length(rtrim('a ', ' ')) > length(rtrim(length(rtrim(b, "
       "' ')), ' '))"},
      {"SELECT t.len, LEN(substr(a, 1, 2)) FROM t",
       "SELECT t.len, length(rtrim(substr(a, 1, 2), ' ')) FROM t"},
      {"INSERT INTO t (a) OUTPUT INSERTED.id VALUES (N'x')", "INSERT INTO t (a)  VALUES ('x') RETURNING id"},
      {"CREATE TABLE t (id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(10) NOT NULL)",
       "CREATE TABLE t (id INTEGER  PRIMARY KEY AUTOINCREMENT, name nvarchar(10) CONSTRAINT \"name_length\" "
       "CHECK (length(CAST(name AS BLOB)) <= 2 * 10) NOT NULL)"},
      {"create table [a b] ([my id] INT identity NOT NULL PRIMARY KEY, [n\"x] NVARCHAR ( 5 ), "
       "m nvarchar(max), CONSTRAINT u UNIQUE (m))",
       "create table [a b] ([my id] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT, [n\"x] NVARCHAR ( 5 ) "
       "CONSTRAINT \"n\"\"x_length\" CHECK (length(CAST([n\"x] AS BLOB)) <= 2 * 5), "
       "m [nvarchar(max)], CONSTRAINT u UNIQUE (m))"},
      {"CREATE TABLE t (a int DEFAULT (1), b nvarchar(3) DEFAULT (N'x'))",
       "CREATE TABLE t (a int DEFAULT (1), b nvarchar(3) CONSTRAINT \"b_length\" CHECK (length(CAST(b AS "
       "BLOB)) "
       "<= 2 * 3) DEFAULT ('x'))"},
      {"ALTER TABLE t ADD name nvarchar(4)",
       "ALTER TABLE t ADD name nvarchar(4) CONSTRAINT \"name_length\" CHECK (length(CAST(name AS BLOB)) <= 2 "
       "* 4)"},
      {"alter table t add column m nvarchar(max);", "alter table t add column m [nvarchar(max)];"},
      // Other types, other statements: unchanged.
      {"CREATE TABLE t (a varchar(3), b [nvarchar(max)])",
       "CREATE TABLE t (a varchar(3), b [nvarchar(max)])"},
      {"CREATE TABLE t AS SELECT a FROM s", "CREATE TABLE t AS SELECT a FROM s"},
      {"SELECT 'nvarchar(3)', 'IDENTITY(2,2)' FROM t", "SELECT 'nvarchar(3)', 'IDENTITY(2,2)' FROM t"},
  };
  for (const SqlCase& c : cases) {
    Translation translation;
    DiagRecord error;
    ASSERT_TRUE(TranslateTsql(c.tsql, &translation, &error)) << c.tsql << "\n" << error.message;
    EXPECT_EQ(c.sqlite, translation.sql) << c.tsql;
  }
}

TEST(TsqlTest, AnIdentityItCannotKeepIsRefused) {
  for (const char* bad : {
           "CREATE TABLE t (id int IDENTITY(2,1) PRIMARY KEY)",
           "CREATE TABLE t (id int IDENTITY(1,5) PRIMARY KEY)",
           "CREATE TABLE t (id int IDENTITY(1) PRIMARY KEY)",
           "CREATE TABLE t (id bigint IDENTITY(1,1) PRIMARY KEY)",
           "CREATE TABLE t (id int IDENTITY(1,1), name nvarchar(3))",
           "CREATE TABLE t (id int IDENTITY(1,1) NOT NULL, CONSTRAINT pk PRIMARY KEY (id))",
           "CREATE TABLE t (id int IDENTITY(1,1",
           "ALTER TABLE t ADD id int IDENTITY(1,1) PRIMARY KEY",
       }) {
    Translation translation;
    DiagRecord error;
    EXPECT_FALSE(TranslateTsql(bad, &translation, &error)) << bad;
    EXPECT_EQ("42000", error.sqlstate) << bad;
    EXPECT_NE(std::string::npos, error.message.find("stand-in does not support")) << bad;
  }
}

TEST(TsqlTest, UseNamesTheDatabase) {
  const SqlCase cases[] = {
      {"USE QORA;", "QORA"},
      {"use Migration", "Migration"},
      {"  USE [My Base];;  ", "My Base"},
      {"USE \"a\"\"b\"", "a\"b"},
      {"-- switch\nUSE QORA /* main */ ;", "QORA"},
  };
  for (const SqlCase& c : cases) {
    Translation translation;
    DiagRecord error;
    ASSERT_TRUE(TranslateTsql(c.tsql, &translation, &error)) << c.tsql;
    EXPECT_EQ(Translation::Kind::kUse, translation.kind) << c.tsql;
    EXPECT_EQ(c.sqlite, translation.database) << c.tsql;
  }
  for (const char* bad : {"USE", "USE;", "USE QORA; SELECT 1", "USE QORA Migration"}) {
    Translation translation;
    DiagRecord error;
    EXPECT_FALSE(TranslateTsql(bad, &translation, &error)) << bad;
    EXPECT_EQ("42000", error.sqlstate) << bad;
  }
}

}  // namespace
}  // namespace sqlserver
}  // namespace platform
