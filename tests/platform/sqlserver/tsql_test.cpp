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
