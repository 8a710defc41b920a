/*
 * Provides test fixture helpers for the server writers, plus raw SQLite edits on a database's
 * file. SetUp creates the instance, then reopens every session of the process-wide "QORA" and
 * "Migration" pools with the same parameters that Connect uses. The writers under test and the
 * fixture's own sessions therefore reach that instance. BreakColumnCollation works on the file
 * that DatabaseFile locates: it reads the schema on one connection, then rewrites it through
 * RunWithBrokenCollation on a second.
 */
#include "kestrel/support/server_test.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "database/session_factory.h"
#include "platform/sqlserver/instance_layout.h"

namespace testing_support {

namespace {

// Each pool's name is also the database its sessions switch to after reconnecting.
const char* const kPoolNames[] = {"QORA", "Migration"};

soci::connection_parameters TrustedParameters() {
  return database::MakeOdbcConnectionParameters(
      database::BuildConnectionString(database_testing::kServerName, true));
}

// Every session of a registered pool closed and opened again on the
// instance that WINHOST_ROOT now names.
void ReconnectPools() {
  for (const char* name : kPoolNames) {
    soci::connection_pool* pool = database::SessionFactory::Instance()->GetConnectionPool(name);
    if (pool == nullptr) continue;
    // The pool's size is never asked for: sessions are taken by index until at() throws, which
    // ends the loop for that pool.
    for (size_t i = 0;; ++i) {
      soci::session* session = nullptr;
      try {
        session = &pool->at(i);
      } catch (const soci::soci_error&) {
        break;
      }
      session->close();
      session->open(TrustedParameters());
      *session << ("USE " + std::string(name) + ";");
    }
  }
}

// Has the signature of SQLite's collation callback. It compares raw bytes as std::string does, so
// case counts, unlike NOCASE, and a shorter prefix sorts first.
int CompareBytes(void*, int a_size, const void* a, int b_size, const void* b) {
  const std::string left(static_cast<const char*>(a), a_size);
  const std::string right(static_cast<const char*>(b), b_size);
  return left.compare(right);
}

void Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // sqlite3_exec may leave no message; the error text and the failing SQL both go into the
    // exception.
    const std::string text = message != nullptr ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error(text + " in: " + sql);
  }
}

std::string QueryText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  std::string text;
  // Only the first column of the first row is read; no row or a NULL value gives an empty string.
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* value = sqlite3_column_text(statement, 0);
    if (value != nullptr) text = reinterpret_cast<const char*>(value);
  }
  sqlite3_finalize(statement);
  return text;
}

// Doubles each single quote for a SQL literal, e.g. O'Hara becomes 'O''Hara'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

}  // namespace

void ServerTest::SetUp() {
  // A fatal failure while creating the instance returns from SetUp here, skipping the reconnect.
  ASSERT_NO_FATAL_FAILURE(CreateTrustedInstance());
  ReconnectPools();
}

std::string ServerTest::ServerName() { return "localhost\\VAVIVIRAZO"; }

std::unique_ptr<soci::session> ServerTest::Connect(const std::string& database) {
  auto session = std::make_unique<soci::session>(TrustedParameters());
  *session << ("USE " + database + ";");
  return session;
}

int ServerTest::QueryInt(const std::string& database, const std::string& sql) {
  int value = -1;
  *Connect(database) << sql, soci::into(value);
  return value;
}

std::string ServerTest::DatabaseFile(const std::string& database) {
  return platform::sqlserver::FindDatabaseFile(
      platform::sqlserver::FindInstanceFolder("VAVIVIRAZO"), database);
}

void RunWithBrokenCollation(const std::string& db_file, const std::string& sql) {
  sqlite3* db = nullptr;
  // SQLite can hand back a handle even when opening fails, so it is closed before throwing.
  if (sqlite3_open(db_file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + db_file);
  }
  try {
    // The collation exists only on this connection and is registered before any of the SQL runs.
    sqlite3_create_collation(db, "BROKEN", SQLITE_UTF8, nullptr, CompareBytes);
    Exec(db, sql);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
}

void BreakColumnCollation(const std::string& db_file, const std::string& table,
                          const std::string& column) {
  sqlite3* db = nullptr;
  sqlite3_open(db_file.c_str(), &db);
  std::string create;
  std::vector<std::string> indexes;
  int schema_version = 0;
  try {
    create = QueryText(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name=" +
                               Quoted(table));
    // The indexes over the column keep their order by its collation: they go.
    const std::string index_list =
        QueryText(db, "SELECT group_concat(m.name, ' ') FROM sqlite_master AS m, "
                      "pragma_index_info(m.name) AS i WHERE m.type='index' AND m.tbl_name=" +
                          Quoted(table) + " AND i.name=" + Quoted(column));
    // Splits the space-separated index names: "ix_a ix_b" drops ix_a, then ix_b, and an empty list
    // runs no DROP.
    for (size_t begin = 0; begin < index_list.size();) {
      const size_t end = std::min(index_list.find(' ', begin), index_list.size());
      Exec(db, "DROP INDEX " + index_list.substr(begin, end - begin));
      begin = end + 1;
    }
    schema_version = std::stoi(QueryText(db, "PRAGMA schema_version"));
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  // This connection closes before the rewrite, which happens on a separate connection that has
  // BROKEN defined.
  sqlite3_close(db);
  // Expects the column declared on its own line, indented by two spaces. A not-found position also
  // makes the next find give npos, which is caught below.
  const size_t at = create.find("\n  " + column + " ");
  const size_t collate = create.find("COLLATE NOCASE", at);
  if (at == std::string::npos || collate == std::string::npos) {
    throw std::runtime_error("no text column " + column + " in " + table);
  }
  // Both collation clauses are 14 characters long, so the rest of the declaration keeps its text.
  create.replace(collate, 14, "COLLATE BROKEN");
  // A declared collation is not part of the stored rows: the declaration
  // can be rewritten in place. The new schema version makes every open
  // connection read it again.
  RunWithBrokenCollation(db_file, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=" +
                                      Quoted(create) + " WHERE type='table' AND name=" +
                                      Quoted(table) + "; PRAGMA schema_version=" +
                                      std::to_string(schema_version + 1) +
                                      "; PRAGMA writable_schema=OFF;");
}

}  // namespace testing_support
