#include "base/log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/captured_log.h"

namespace logtest {

struct Worker {
  int Run(int value) {
    line = __LINE__; LOG_INFO("value {}", value);
    return value;
  }
  int line = 0;
};

}  // namespace logtest

namespace {

using testing_support::CapturedLog;

TEST(LogTest, SourceFileNameKeepsTheLastParts) {
  static_assert(base::SourceFileName("/src/kestrel/migrator.cpp")[0] == 'm', "evaluated at compile time");
  struct Case {
    const char* path;
    int components;
    const char* expected;
  } cases[] = {
      {"/work/src/kestrel/migrator.cpp", 1, "migrator.cpp"},
      {"C:\\work\\src\\kestrel\\migrator.cpp", 1, "migrator.cpp"},
      {"C:\\work\\src\\kestrel/logging.h", 2, "kestrel/logging.h"},
      {"/work/src/kestrel/logging.h", 2, "kestrel/logging.h"},
      {"main.cpp", 1, "main.cpp"},
      {"kestrel/logging.h", 3, "kestrel/logging.h"},
  };
  for (const Case& c : cases) EXPECT_STREQ(base::SourceFileName(c.path, c.components), c.expected) << c.path;
}

TEST(LogTest, QualifiedFunctionNameDropsReturnTypeAndParameters) {
  struct Case {
    const char* pretty;
    const char* expected;
  } cases[] = {
      {"void kes::Migrator::Run() const", "kes::Migrator::Run"},
      {"int main(int, char**)", "main"},
      {"kes::Migrator::Migrator(int)", "kes::Migrator::Migrator"},
      {"kes::Migrator::~Migrator()", "kes::Migrator::~Migrator"},
      {"virtual void kes::Migrator::V()", "kes::Migrator::V"},
      {"static std::map<int, std::__cxx11::basic_string<char> > kes::Dao::Get(const std::string&)",
       "kes::Dao::Get"},
      {"static T* base::SingletonBase<T>::Instance() [with T = database::SessionFactory]",
       "base::SingletonBase<T>::Instance"},
      {"T kes::Max(T, T) [with T = int]", "kes::Max"},
      {"int {anonymous}::ParseArgs(int)", "{anonymous}::ParseArgs"},
      {"kes::Migrator::Run() const::<lambda(int)>", "kes::Migrator::Run"},
      {"bool kes::Less::operator()(int) const", "kes::Less::operator()"},
      {"kes::Handle::operator bool() const", "kes::Handle::operator bool"},
      {"bool kes::Key::operator<(const kes::Key&) const", "kes::Key::operator<"},
      {"kes::Out& kes::Out::operator<<=(int)", "kes::Out::operator<<="},
      {"static void* kes::Pool::operator new(size_t)", "kes::Pool::operator new"},
      {"void kes::Calculator::operatorless()", "kes::Calculator::operatorless"},
      {"const char* (* kes::Lookup())(int)", "const char* (* kes::Lookup())(int)"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::QualifiedFunctionName(c.pretty), c.expected) << c.pretty;
}

TEST(LogTest, LogCallCarriesFileLineAndFunction) {
  CapturedLog log;
  logtest::Worker worker;
  worker.Run(42);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "INFO|log_test.cpp:" + std::to_string(worker.line) + "|logtest::Worker::Run|value 42");
}

TEST(LogTest, LevelsPrintTheirUpperCaseNames) {
  CapturedLog log;
  LOG_TRACE("t");
  LOG_DEBUG("d");
  LOG_INFO("i");
  LOG_WARN("w");
  LOG_ERROR("e");
  LOG_FATAL("f");
  std::vector<std::string> levels;
  for (const std::string& line : log.Lines()) levels.push_back(line.substr(0, line.find('|')));
  EXPECT_EQ(levels, (std::vector<std::string>{"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"}));
}

TEST(LogTest, DroppedLevelFormatsNothing) {
  CapturedLog log(spdlog::level::warn);
  int evaluated = 0;
  auto argument = [&evaluated] { return ++evaluated; };
  LOG_INFO("{}", argument());
  LOG_DEBUG("{}", argument());
  EXPECT_EQ(evaluated, 0);
  EXPECT_TRUE(log.Lines().empty());
  LOG_WARN("{}", argument());
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
