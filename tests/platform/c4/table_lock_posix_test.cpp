// The lock wait of POSIX runs on a thread of its own that is cancelled at
// the deadline, and the cancel may land just as the system grants the
// lock: a run that reports it gave up must hold nothing all the same, not
// the table's range nor the turnstile, while it still has the file open.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>

#include "platform/c4/c4dll.h"
#include "platform/c4/raw_file.h"
#include "platform/c4/table_lock.h"
#include "platform/c4/table_lock_range.h"
#include "support/temp_dir.h"

namespace {

struct CancelledWait {
  const char* name;
  c4::LockRange held;  // what another run holds when the wait starts
  c4::LockMode mode;   // of the run that waits
};

class CancelledWaitTest : public ::testing::TestWithParam<CancelledWait> {
 protected:
  ~CancelledWaitTest() override {
    c4::SetLockWaitHook(nullptr);
    c4::SetRangeGrantedHook(nullptr);
  }

  testing_support::TempDir dir_;
};

TEST_P(CancelledWaitTest, AWaitCancelledAsTheLockIsGrantedHoldsNothing) {
  const std::string path = dir_.Utf8("PATIENTS.DBF");
  testing_support::WriteFile(dir_.path() / "PATIENTS.DBF", "table");
  c4::Error err;
  c4::RawFile holder;
  ASSERT_TRUE(holder.Open(path, true, &err)) << err.text;
  ASSERT_EQ(c4::TryLockRange(holder, GetParam().held, c4::LockMode::kExclusive, &err),
            c4::RangeResult::kTaken)
      << err.text;

  // Once the run waits, the holder lets go, so the system grants the run
  // the range; the waiting thread then stops where the cancel at the
  // deadline reaches it before the wait has taken note of the grant (the
  // limit only keeps a wait that is never cancelled from hanging the test).
  int waits = 0, grants = 0;
  c4::SetLockWaitHook([&](const std::string&, c4::LockMode) {
    ++waits;
    holder.Close();
  });
  c4::SetRangeGrantedHook([&] {
    ++grants;
    ::poll(nullptr, 0, 60000);
  });
  c4::RawFile waiter;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  EXPECT_FALSE(c4::OpenLocked(&waiter, path, false, GetParam().mode, deadline, &err));
  EXPECT_EQ(err.code, e4lock);
  EXPECT_NE(err.text.find(" is in use by another program"), std::string::npos) << err.text;
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(grants, 1);
  c4::SetRangeGrantedHook(nullptr);

  // The run that gave up still has the file open: a writer gets in at once.
  c4::RawFile next;
  c4::Error next_err;
  EXPECT_TRUE(c4::OpenLocked(&next, path, false, c4::LockMode::kExclusive,
                             std::chrono::steady_clock::now(), &next_err))
      << next_err.text;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, CancelledWaitTest,
    ::testing::Values(CancelledWait{"WriterForTheTable", c4::LockRange::kTable, c4::LockMode::kExclusive},
                      CancelledWait{"ReaderForTheTable", c4::LockRange::kTable, c4::LockMode::kShared},
                      CancelledWait{"WriterForTheTurnstile", c4::LockRange::kTurnstile,
                                    c4::LockMode::kExclusive}),
    [](const ::testing::TestParamInfo<CancelledWait>& info) { return std::string(info.param.name); });

}  // namespace
