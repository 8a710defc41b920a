#include "base/singleton_base.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::atomic<int> constructions{0};

class Registry : public base::SingletonBase<Registry> {
 public:
  int value = 7;

 private:
  friend class base::SingletonBase<Registry>;
  Registry() { ++constructions; }
};

TEST(SingletonBaseTest, CreatesOneInstanceEvenUnderConcurrentFirstCalls) {
  std::vector<Registry*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < seen.size(); ++k) {
    threads.emplace_back([&seen, k] { seen[k] = Registry::Instance(); });
  }
  for (std::thread& thread : threads) thread.join();

  ASSERT_NE(seen[0], nullptr);
  for (Registry* instance : seen) EXPECT_EQ(instance, seen[0]);
  EXPECT_EQ(Registry::Instance(), seen[0]);
  EXPECT_EQ(Registry::Instance()->value, 7);
  EXPECT_EQ(constructions.load(), 1);
}

}  // namespace
