// Only the test build of the program compiles this file (see kill_point.h).

#include "kestrel/kill_point.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <soci/soci.h>

#include "database/registered_pool.h"
#include "kestrel/sqlite_read_fault.h"
#include "platform/named_kill_point.h"
#include "platform/process_self.h"

namespace kes {

namespace {

// Down to the last byte the disk takes, in ever smaller writes.
void WriteUntilFull(const char* file) {
  std::FILE* filler = std::fopen(file, "wb");
  if (filler == nullptr) return;
  std::setvbuf(filler, nullptr, _IONBF, 0);
  const std::vector<char> block(1 << 16, 'f');
  for (const size_t size : {block.size(), size_t{4096}, size_t{1}}) {
    std::clearerr(filler);
    while (std::fwrite(block.data(), 1, size, filler) == size) {
    }
  }
  std::fclose(filler);
}

// SQLite refuses to grow a database beyond max_page_count as it refuses
// to on a full disk. The database's free pages are taken up too, so that
// the next statement that needs a page fails.
void CapServerDatabases() {
  for (const char* database : {"QORA", "Migration"}) {
    soci::session session(database::GetRegisteredPool(database));
    session << "CREATE TABLE disk_filler (bytes int)";
    int pages = 0;
    session << "PRAGMA page_count", soci::into(pages);
    session << "PRAGMA max_page_count = " + std::to_string(pages);
    for (const int size : {4000, 100}) {
      try {
        for (;;) session << "INSERT INTO disk_filler VALUES (zeroblob(" + std::to_string(size) + "))";
      } catch (const std::exception&) {
      }
    }
  }
}

void FillDisk() {
  const char* file = std::getenv("KESTREL_DISK_FULL_FILE");
  if (file != nullptr) {
    WriteUntilFull(file);
  } else {
    CapServerDatabases();
  }
}

// The server ends the pool's one connection, as it ends a process that
// raises a fatal error: the connection stays the pool's, and every later
// call on it fails as on a broken link.
void LoseServer() {
  soci::session session(database::GetRegisteredPool("QORA"));
  try {
    session << "RAISERROR(N'The connection is lost.', 20, 1) WITH LOG";
  } catch (const std::exception&) {
    return;  // the error that ended it
  }
  // A test that meant to lose the server must not go on with it.
  std::fputs("KESTREL_SERVER_LOST_AT: the server did not end the connection.\n", stderr);
  std::abort();
}

}  // namespace

void ReachKillPoint(const char* name) {
  static platform::NamedPoint kill("KESTREL_KILL_AT");
  static platform::NamedPoint disk_full("KESTREL_DISK_FULL_AT");
  static platform::NamedPoint hold("KESTREL_HOLD_AT");
  static platform::NamedPoint unreadable("KESTREL_LEGACY_UNREADABLE_AT");
  static platform::NamedPoint server_lost("KESTREL_SERVER_LOST_AT");
  // Every run reaches a point before it opens the legacy database.
  if (std::getenv("KESTREL_LEGACY_UNREADABLE_AT") != nullptr) InstallSqliteReadFault("patient.db");
  if (unreadable.Hit(name)) SetSqliteReadFault(true);
  if (server_lost.Hit(name)) LoseServer();
  if (kill.Hit(name)) platform::KillCurrentProcess();
  if (disk_full.Hit(name)) FillDisk();
  if (hold.Hit(name)) platform::HoldAtPoint("KESTREL_HOLD_FIFO");
}

}  // namespace kes
