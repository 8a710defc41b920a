// A statement of the stand-in that finds its database locked by another
// connection waits for the lock, as SQL Server does, instead of failing.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "odbc_fixture.h"
#include "platform/sqlserver/instance_layout.h"
#include "platform/sqlserver/session.h"

namespace sqlserver_testing {
namespace {

using platform::sqlserver::DiagRecord;
using platform::sqlserver::Session;

// Longer than any time-out a stand-in that gives up soon would have.
constexpr long long kHeldMs = 6000;

class LockWaitTest : public OdbcTest {
 protected:
  ~LockWaitTest() override {
    platform::sqlserver::SetLockWaitObserver(nullptr);
    if (holder_ != nullptr) sqlite3_close(holder_);
  }

  sqlite3* holder_ = nullptr;
};

TEST_F(LockWaitTest, AStatementWaitsForALockHeldByAnotherConnection) {
  MakeInstance();
  const std::string instance = platform::sqlserver::FindInstanceFolder("VAVIVIRAZO");
  const std::string file = platform::sqlserver::FindDatabaseFile(instance, "QORA");
  Session session;
  DiagRecord error;
  ASSERT_TRUE(session.Open(instance, &error)) << error.message;
  ASSERT_TRUE(session.Use("QORA", &error)) << error.message;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &holder_, SQLITE_OPEN_READWRITE, nullptr));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
  std::promise<void> held_long;
  std::atomic<bool> told{false};
  platform::sqlserver::SetLockWaitObserver([&](long long waited_ms) {
    if (waited_ms >= kHeldMs && !told.exchange(true)) held_long.set_value();
  });
  auto insert = std::async(std::launch::async, [&] {
    const int rc = sqlite3_exec(session.db(),
                                "INSERT INTO image_repo (uid, path, create_time, update_time) "
                                "VALUES ('u', 'p', '2026-01-01', '2026-01-01')",
                                nullptr, nullptr, nullptr);
    // A statement that gave up ends the test's wait too.
    if (!told.exchange(true)) held_long.set_value();
    return rc;
  });

  held_long.get_future().wait();
  EXPECT_EQ(std::future_status::timeout, insert.wait_for(std::chrono::seconds(0)))
      << "the statement ended while the lock was held";
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(holder_, "COMMIT", nullptr, nullptr, nullptr));
  EXPECT_EQ(SQLITE_OK, insert.get()) << sqlite3_errmsg(session.db());
  EXPECT_EQ(1, sqlite3_changes(session.db()));
}

}  // namespace
}  // namespace sqlserver_testing
