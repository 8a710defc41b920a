#pragma once

// One connection to an instance of the stand-in: the database it is on (one
// SQLite connection at a time) and its transaction mode.

#include <sqlite3.h>

#include <functional>
#include <string>

#include "platform/sqlserver/diagnostics.h"

namespace platform {
namespace sqlserver {

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects to the instance in `instance_folder`, on its "master" database:
  // an empty in-memory one, as the stand-in keeps no system tables.
  bool Open(const std::string& instance_folder, DiagRecord* error);
  // Rolls back an open transaction and closes the database.
  void Close();

  // Switches to a database of the instance (08004 when it has none by that
  // name). Refused inside a transaction, which lives in one database file.
  bool Use(const std::string& database, DiagRecord* error);

  // Turning autocommit back on commits the open transaction, as ODBC says.
  bool SetAutocommit(bool on, DiagRecord* error);
  bool autocommit() const { return autocommit_; }
  // In manual-commit mode a statement runs inside a transaction that begins
  // with it and lasts until EndTransaction.
  bool BeginIfManual(DiagRecord* error);
  bool EndTransaction(bool commit, DiagRecord* error);
  bool InTransaction() const;

  sqlite3* db() const { return db_; }
  const std::string& database() const { return database_; }
  // Changes whenever db() does, so that statements know to prepare again.
  unsigned generation() const { return generation_; }

 private:
  bool Execute(const char* sql, DiagRecord* error);
  bool OpenDatabase(const std::string& file, const std::string& name, DiagRecord* error);

  sqlite3* db_ = nullptr;
  std::string instance_folder_;
  std::string database_;
  bool autocommit_ = true;
  unsigned generation_ = 0;
};

// SQL Server waits for a lock that another connection holds without a
// time-out; a session waits too, up to this bound, so that a lock held for
// a while delays a statement and does not fail it.
constexpr int kLockWaitLimitMs = 10 * 60 * 1000;

// Called on the waiting thread each time a statement of any session finds
// its database locked and is about to wait again, with the time it has
// waited so far (ms); null for none. Lets a test see that a statement waits
// instead of guessing it from the time it took.
void SetLockWaitObserver(std::function<void(long long waited_ms)> observer);

// The diagnostic of SQLite's last failure on `db`.
DiagRecord LastSqliteError(sqlite3* db);

}  // namespace sqlserver
}  // namespace platform
