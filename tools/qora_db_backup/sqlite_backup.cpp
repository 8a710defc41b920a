/*
 * Copies a database in stages. A connection to the source and one to a ".part" file are opened,
 * Copy runs the online backup, QuickCheck checks the copy, and the file is then renamed to its
 * final name. Helpers report trouble by throwing Failure, which only BackupDatabase catches; there
 * the staged file and its journal are removed and the message goes to `error`.
 */
#include "qora_db_backup/sqlite_backup.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace qora_backup {

namespace {

constexpr int kBusyWaitMs = 100;
// 600 tries of 100 ms each let a locked source hold the copy back for about 60 seconds in all.
constexpr int kBusyTries = 600;

struct Failure {
  std::string text;
};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

Db Open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before rc is checked, because sqlite3_open_v2 can return a handle even
  // on failure, and the throw below must close it.
  Db db(raw);
  if (rc != SQLITE_OK) {
    throw Failure{"cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc))};
  }
  return db;
}

void Copy(sqlite3* source, sqlite3* target) {
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (!backup) throw Failure{std::string("backup cannot start: ") + sqlite3_errmsg(target)};
  int rc = SQLITE_OK;
  for (int tries = 0; tries < kBusyTries; ++tries) {
    // -1 copies every page in one step, so each retry starts the whole copy again.
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(kBusyWaitMs);
  }
  // Finish runs on every path to free the backup object; the outcome comes from the last step's
  // rc.
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw Failure{std::string("backup failed: ") + sqlite3_errstr(rc)};
}

void QuickCheck(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK) {
    throw Failure{std::string("cannot check the copy: ") + sqlite3_errmsg(db)};
  }
  std::string result;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    if (text) result = reinterpret_cast<const char*>(text);
  }
  sqlite3_finalize(statement);
  if (result != "ok") throw Failure{"the copy fails its check: " + result};
}

}  // namespace

bool BackupDatabase(const std::string& source, const std::string& target, std::string& error) {
  const std::string part = target + ".part";
  // A .part left by an earlier run is dropped first, so the copy starts from a new file.
  std::remove(part.c_str());
  try {
    {
      Db from = Open(source, SQLITE_OPEN_READWRITE);
      sqlite3_busy_timeout(from.get(), kBusyWaitMs);
      Db to = Open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      Copy(from.get(), to.get());
      QuickCheck(to.get());
    }
    if (std::rename(part.c_str(), target.c_str()) != 0) {
      throw Failure{"cannot rename " + part + " to " + target};
    }
    return true;
  } catch (const Failure& e) {
    std::remove(part.c_str());
    std::remove((part + "-journal").c_str());
    error = e.text;
    return false;
  }
}

}  // namespace qora_backup
