// The table lock between runs: readers share it, a writer holds it alone
// from open to close, a waiter that finds a new table renamed over the one
// it waited for opens the new one, and a burst of concurrent writer
// processes all get their turn.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "c4_test_util.h"
#include "concurrent_writers.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/raw_file.h"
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
