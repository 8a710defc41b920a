#include "platform/sqlserver/session.h"

#include <mutex>
#include <utility>

#include "platform/sqlserver/ascii_text.h"
#include "platform/sqlserver/instance_layout.h"
#include "platform/sqlserver/sqlite_errors.h"

namespace platform {
namespace sqlserver {

namespace {

const char kMaster[] = "master";
// The waits grow from 1 ms to this, so that a short lock costs little and
// a long one few wake-ups.
constexpr int kLongestWaitMs = 100;
constexpr int kDoublingWaits = 7;  // 1, 2, 4 ... 64 ms

std::mutex observer_mutex;
std::function<void(long long)> lock_wait_observer;

void TellObserver(long long waited_ms) {
  std::function<void(long long)> observer;
  {
    std::lock_guard<std::mutex> lock(observer_mutex);
    observer = lock_wait_observer;
  }
  if (observer) observer(waited_ms);
}

// The time waited before wait number `attempt` (from 0).
long long WaitedBefore(int attempt) {
  if (attempt <= kDoublingWaits) return (1LL << attempt) - 1;
  return (1LL << kDoublingWaits) - 1 + static_cast<long long>(attempt - kDoublingWaits) * kLongestWaitMs;
}

// SQLite's busy handler: nonzero to wait and try again.
int WaitForLock(void* /*context*/, int attempt) {
  const long long waited_ms = WaitedBefore(attempt);
  if (waited_ms >= kLockWaitLimitMs) return 0;
  TellObserver(waited_ms);
  sqlite3_sleep(attempt < kDoublingWaits ? 1 << attempt : kLongestWaitMs);
  return 1;
}

}  // namespace

void SetLockWaitObserver(std::function<void(long long waited_ms)> observer) {
  std::lock_guard<std::mutex> lock(observer_mutex);
  lock_wait_observer = std::move(observer);
}

DiagRecord LastSqliteError(sqlite3* db) {
  return TranslateSqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

Session::~Session() { Close(); }

bool Session::Open(const std::string& instance_folder, DiagRecord* error) {
  Close();
  instance_folder_ = instance_folder;
  autocommit_ = true;
  return OpenDatabase(":memory:", kMaster, error);
}

void Session::Close() {
  // Statements not yet freed keep a closed connection alive until they go.
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  database_.clear();
}

bool Session::OpenDatabase(const std::string& file, const std::string& name, DiagRecord* error) {
  sqlite3* db = nullptr;
  // Never SQLITE_OPEN_CREATE: a database that does not exist is an error.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    *error = LastSqliteError(db);
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_handler(db, WaitForLock, nullptr);
  // The nvarchar(n) checks count UTF-16 bytes, as in the databases' files;
  // master's tables, made in memory, keep their text the same way.
  if (file == ":memory:") sqlite3_exec(db, "PRAGMA encoding = 'UTF-16le';", nullptr, nullptr, nullptr);
  // Reading the schema proves that the file is a database.
  char* message = nullptr;
  const int rc = sqlite3_exec(db, "PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;", nullptr,
                              nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    *error = LastSqliteError(db);
    sqlite3_close(db);
    return false;
  }
  Close();
  db_ = db;
  database_ = name;
  ++generation_;
  return true;
}

bool Session::Use(const std::string& database, DiagRecord* error) {
  if (InTransaction()) {
    *error = DriverError("25000", "USE cannot switch databases inside a transaction.");
    return false;
  }
  if (EqualsIgnoringCase(database, kMaster)) return OpenDatabase(":memory:", kMaster, error);
  const std::string file = FindDatabaseFile(instance_folder_, database);
  if (file.empty()) {
    *error = ServerError("08004", 911,
                         "Database '" + database +
                             "' does not exist. Make sure that the name is entered "
                             "correctly.");
    return false;
  }
  return OpenDatabase(file, database, error);
}

bool Session::SetAutocommit(bool on, DiagRecord* error) {
  if (on && !autocommit_ && InTransaction() && !Execute("COMMIT", error)) return false;
  autocommit_ = on;
  return true;
}

bool Session::InTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

bool Session::BeginIfManual(DiagRecord* error) {
  if (autocommit_ || InTransaction()) return true;
  return Execute("BEGIN", error);
}

bool Session::EndTransaction(bool commit, DiagRecord* error) {
  if (!InTransaction()) return true;
  return Execute(commit ? "COMMIT" : "ROLLBACK", error);
}

bool Session::Execute(const char* sql, DiagRecord* error) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  *error = LastSqliteError(db_);
  return false;
}

}  // namespace sqlserver
}  // namespace platform
