// Two callers adding patients to one table at the same time.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/c4/c4dll.h"
#include "tabulix/patient_layout.h"
#include "tabulix/support/tabulix_run.h"

namespace {

// The keys of the number tag, in its order.
std::vector<std::string> NumberTagKeys(const std::string& table_path) {
  // Opens the table read-only with error reports off, so a failed open gives null and an empty
  // list. It selects the number tag and reads field 1 (NUMERO) of each row in tag order. The
  // library is torn down on both paths.
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  code.readOnly = 1;
  std::vector<std::string> keys;
  DATA4* data = d4open(&code, table_path.c_str());
  if (data != nullptr) {
    d4tagSelect(data, d4tag(data, tabulix::kTagByNumber));
    FIELD4* numero = d4fieldJ(data, 1);
    for (int rc = d4top(data); rc == r4success && !d4eof(data); rc = d4skip(data, 1)) {
      keys.emplace_back(f4ptr(numero), f4len(numero));
    }
    d4close(data);
  }
  code4initUndo(&code);
  return keys;
}

// Two threads each start 200 add processes; every last name begins with "Caller", so every number
// takes the letter C. Each thread counts failures only in its own slot. No number may be lost or
// given twice, so the tag must hold exactly C0000001 to C0000400 in order.
TEST(Concurrency, TwoAddLoopsOnOneTable) {
  tabulix_test::TabulixMachine machine;
  machine.CreateTable();
  constexpr int kAdds = 200;
  int failures[2] = {0, 0};
  auto loop = [&machine, &failures](int caller) {
    for (int i = 0; i < kAdds; ++i) {
      const auto args = tabulix_test::AddArgs("Caller" + std::to_string(caller), std::to_string(i),
                                              "19800101");
      if (tabulix_test::Wait(machine.Start(args)) != 0) ++failures[caller];
    }
  };
  std::thread first(loop, 0);
  std::thread second(loop, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures[0] + failures[1], 0);

  const std::vector<std::string> numbers = tabulix_test::TableNumbers(machine.TablePath());
  EXPECT_EQ(numbers.size(), 2u * kAdds);
  // As many distinct numbers as rows, so no number was handed out twice.
  EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), 2u * kAdds);
  std::vector<std::string> expected;
  for (int i = 1; i <= 2 * kAdds; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "C%07d", i);
    expected.push_back(number);
  }
  EXPECT_EQ(NumberTagKeys(machine.TablePath()), expected);
  // Another program reads the same through the index file the runs left.
  const auto listed = tabulix_test::SplitRecords(machine.Run({"-s", "Caller1"}).out);
  // "Caller1" matches only the second thread's 200 patients.
  EXPECT_EQ(listed.size(), static_cast<size_t>(kAdds));
}

}  // namespace
