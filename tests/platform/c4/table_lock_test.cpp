// The table lock between runs: readers share it, a writer holds it alone
// from open to close, a waiter that finds a new table renamed over the one
// it waited for opens the new one, and a burst of concurrent writer
// processes all get their turn.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "c4_test_util.h"
#include "concurrent_writers.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/raw_file.h"
#include "platform/c4/table_lock.h"
#include "platform/c4/table_lock_range.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace {

using c4_test::AppendRow;
using c4_test::NumbersInOrder;
using c4_test::Patient;
using c4_test::ScopedCode;

class C4TableLockTest : public ::testing::Test {
 protected:
  std::string TablePath() const { return dir_.Utf8("PATIENTS.DBF"); }

  void CreateTable(const std::string& path, int rows) {
    DATA4* data = c4_test::CreatePatientTable(code_.get(), path);
    ASSERT_NE(data, nullptr) << error4text(code_.get());
    for (int i = 1; i <= rows; ++i) {
      char numero[16];
      std::snprintf(numero, sizeof numero, "M%07d", i);
      ASSERT_EQ(AppendRow(data, Patient(numero, "MARTIN", "Anne")), 0);
    }
    ASSERT_EQ(d4close(data), 0);
  }

  testing_support::TempDir dir_;
  ScopedCode code_;
};

TEST_F(C4TableLockTest, ReadersShareTheLockAndAWriterWaitsForThemAll) {
  CreateTable(TablePath(), 2);
  ScopedCode first, second, writer;
  first->readOnly = second->readOnly = 1;
  first->lockWait = second->lockWait = writer->lockWait = 0;
  first->lockAttempts = writer->lockAttempts = 1;
  DATA4* a = d4open(first.get(), TablePath().c_str());
  ASSERT_NE(a, nullptr) << error4text(first.get());
  DATA4* b = d4open(second.get(), TablePath().c_str());
  ASSERT_NE(b, nullptr) << error4text(second.get());
  EXPECT_EQ(d4recCountDo2(b), 2);

  EXPECT_EQ(d4open(writer.get(), TablePath().c_str()), nullptr);
  EXPECT_EQ(writer->errorCode, e4lock);
  EXPECT_NE(std::string(error4text(writer.get())).find(c4::NormalizeSeparators(TablePath()) +
                                                           " is in use by another program"),
            std::string::npos)
      << error4text(writer.get());

  EXPECT_EQ(d4close(a), 0);
  EXPECT_EQ(d4open(writer.get(), TablePath().c_str()), nullptr);  // the second reader still holds it
  EXPECT_EQ(d4close(b), 0);
  DATA4* w = d4open(writer.get(), TablePath().c_str());
  ASSERT_NE(w, nullptr) << error4text(writer.get());
  // While the writer holds it, not even a reader gets in.
  EXPECT_EQ(d4open(first.get(), TablePath().c_str()), nullptr);
  EXPECT_EQ(first->errorCode, e4lock);
  EXPECT_EQ(d4close(w), 0);
}

// Counts the runs that found the table lock taken and queued for it, by
// mode, so that a test can wait until a run is queued.
class QueuedRuns {
 public:
  QueuedRuns() {
    c4::SetLockWaitHook([this](const std::string&, c4::LockMode mode) {
      std::lock_guard<std::mutex> guard(mutex_);
      ++(mode == c4::LockMode::kExclusive ? writers_ : readers_);
      changed_.notify_all();
    });
  }
  ~QueuedRuns() { c4::SetLockWaitHook(nullptr); }

  // Whether `writers` writers and `readers` readers have queued; the
  // limit only keeps a broken lock from hanging the test.
  bool WaitFor(int writers, int readers) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return writers_ >= writers && readers_ >= readers; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int writers_ = 0;
  int readers_ = 0;
};

// Readers that keep overlapping never leave the writer a gap: once a
// writer waits, a reader that starts later comes after it.
TEST_F(C4TableLockTest, AReaderThatStartsAfterAWaitingWriterComesAfterIt) {
  CreateTable(TablePath(), 1);
  QueuedRuns queued;
  ScopedCode first, writer_code, second;
  first->readOnly = second->readOnly = 1;
  DATA4* held = d4open(first.get(), TablePath().c_str());
  ASSERT_NE(held, nullptr) << error4text(first.get());

  int writer_result = -1;
  std::thread writer([&] {
    DATA4* data = d4open(writer_code.get(), TablePath().c_str());
    if (data == nullptr) return;
    writer_result = AppendRow(data, Patient("M0000002", "MARTIN", "Luc"));
    writer_result |= d4close(data);
  });
  ASSERT_TRUE(queued.WaitFor(1, 0));

  long rows_seen = -1;
  std::thread reader([&] {
    DATA4* data = d4open(second.get(), TablePath().c_str());
    if (data == nullptr) return;
    rows_seen = d4recCountDo2(data);
    d4close(data);
  });
  ASSERT_TRUE(queued.WaitFor(1, 1));

  EXPECT_EQ(d4close(held), 0);
  writer.join();
  reader.join();
  EXPECT_EQ(writer_result, 0) << error4text(writer_code.get());
  EXPECT_EQ(rows_seen, 2) << error4text(second.get());
}

// A wait gives up at its bound, and the writer that gave up leaves the
// way free: the next reader gets in at once.
TEST_F(C4TableLockTest, AWriterThatGivesUpLeavesNoLockBehind) {
  CreateTable(TablePath(), 1);
  ScopedCode reader_code, writer_code;
  reader_code->readOnly = 1;
  reader_code->lockWait = 0;
  writer_code->lockWait = 1;
  writer_code->lockAttempts = writer_code->lockDelay = 0;
  DATA4* held = d4open(reader_code.get(), TablePath().c_str());
  ASSERT_NE(held, nullptr) << error4text(reader_code.get());
  EXPECT_EQ(d4open(writer_code.get(), TablePath().c_str()), nullptr);
  EXPECT_EQ(writer_code->errorCode, e4lock);
  DATA4* next = d4open(reader_code.get(), TablePath().c_str());
  EXPECT_NE(next, nullptr) << error4text(reader_code.get());
  if (next != nullptr) d4close(next);
  EXPECT_EQ(d4close(held), 0);
}

// A conversion writes the new table beside the old one and renames it over
// it while holding the old one's lock; a run that waited for that lock
// must read the new table, not the old file it still has open.
TEST_F(C4TableLockTest, AWaiterOpensTheTableRenamedOverTheOneItWaitedFor) {
  CreateTable(TablePath(), 2);
  boost::filesystem::create_directory(dir_.path() / "new");
  CreateTable(dir_.Utf8("new/PATIENTS.DBF"), 5);

  DATA4* holder = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(holder, nullptr);
  ScopedCode waiter_code;
  long waiter_count = -1;
  std::thread waiter([&] {
    DATA4* data = d4open(waiter_code.get(), TablePath().c_str());
    if (data == nullptr) return;
    waiter_count = d4recCountDo2(data);
    // What it sees through the index is the new table too.
    waiter_count += 100 * static_cast<long>(NumbersInOrder(data, "CRITERE_NUMERO").size());
    d4close(data);
  });
  // Give the waiter time to open the old file and wait on its lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const char* name : {"PATIENTS.DBF", "PATIENTS.FPT", "PATIENTS.CDX"}) {
    boost::filesystem::rename(dir_.path() / "new" / name, dir_.path() / name);
  }
  EXPECT_EQ(d4close(holder), 0);
  waiter.join();
  EXPECT_EQ(waiter_count, 505) << error4text(waiter_code.get());
}

// The waits for tables renamed into the name one after another are one
// wait: a run whose lock comes past its deadline on a table whose name has
// moved on gives up, although the next table's lock would be free at once.
TEST_F(C4TableLockTest, ARunThatFindsTheTableReplacedAfterItsDeadlineGivesUp) {
  const std::string path = TablePath();
  testing_support::WriteFile(dir_.path() / "PATIENTS.DBF", "old table");
  testing_support::WriteFile(dir_.path() / "PATIENTS.DBF.new", "new table");
  c4::Error err;
  c4::RawFile holder;
  ASSERT_TRUE(holder.Open(path, true, &err)) << err.text;
  ASSERT_EQ(c4::TryLockRange(holder, c4::LockRange::kTable, c4::LockMode::kExclusive, &err),
            c4::RangeResult::kTaken)
      << err.text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  c4::SetLockWaitHook([&](const std::string&, c4::LockMode) { holder.Close(); });
  // The new table takes the name, and the grant of the old one's lock is
  // seen only once the deadline has passed. The loop yields and calls
  // nothing a POSIX cancel acts on, so the grant is never lost to it.
  int grants = 0;
  c4::SetRangeGrantedHook([&] {
    if (++grants == 1) boost::filesystem::rename(dir_.path() / "PATIENTS.DBF.new", dir_.path() / "PATIENTS.DBF");
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  });
  c4::RawFile waiter;
  const bool opened = c4::OpenLocked(&waiter, path, false, c4::LockMode::kExclusive, deadline, &err);
  c4::SetLockWaitHook(nullptr);
  c4::SetRangeGrantedHook(nullptr);
  EXPECT_FALSE(opened);
  EXPECT_EQ(err.code, e4lock);
  EXPECT_NE(err.text.find(" is in use by another program"), std::string::npos) << err.text;
  EXPECT_EQ(grants, 1);
}

// A run waits for a writer that holds the table longer than a few tries
// of the context's own setting would last.
TEST_F(C4TableLockTest, AnOpenWaitsForAWriterPastItsLockAttempts) {
  CreateTable(TablePath(), 1);
  DATA4* holder = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(holder, nullptr);
  ScopedCode waiter_code;
  waiter_code->lockAttempts = 5;
  waiter_code->lockDelay = 20;
  long count = -1;
  std::thread waiter([&] {
    DATA4* data = d4open(waiter_code.get(), TablePath().c_str());
    if (data == nullptr) return;
    count = d4recCountDo2(data);
    d4close(data);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(c4_test::AppendRow(holder, Patient("M0000002", "MARTIN", "Luc")), 0);
  EXPECT_EQ(d4close(holder), 0);
  waiter.join();
  EXPECT_EQ(count, 2) << error4text(waiter_code.get());
}

// Eight processes each add fifty rows, one open, append and close per row,
// as fifty one-command runs would: every run succeeds, and the table holds
// every row once, in every tag.
TEST_F(C4TableLockTest, ConcurrentWriterProcessesAllSucceed) {
  CreateTable(TablePath(), 0);
  EXPECT_EQ(c4_test::AddRowsConcurrently(TablePath(), 8, 50), 0) << "writer processes failed";
  DATA4* data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  EXPECT_EQ(d4recCountDo2(data), 8 * 50);
  for (const char* tag : {"CRITERE_NUMERO", "CRITERE_EXTNUM", "CRITERE_NOM"}) {
    EXPECT_EQ(NumbersInOrder(data, tag).size(), 8u * 50u) << tag;
  }
  EXPECT_EQ(d4close(data), 0);
}

}  // namespace
