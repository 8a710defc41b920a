/*
 * Checks that kes::RunGuarded turns any exception escaping the run (a standard one, a boost
 * filesystem error or a thrown int) into -1 and a FATAL log line, hands that line's text to an
 * optional callback, and passes a normal result on unchanged.
 */
#include "kestrel/entry_guard.h"

#include <new>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/support/log_capture.h"

namespace {

TEST(EntryGuardTest, AnEscapingExceptionEndsTheRunWithMinusOneAndACriticalLine) {
  testing_support::ScopedLogCapture log;
  EXPECT_EQ(kes::RunGuarded([]() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_TRUE(log.HasLine("FATAL", "Unexpected error", "bad_alloc")) << log.Text();

  EXPECT_EQ(kes::RunGuarded([]() -> int {
              throw boost::filesystem::filesystem_error(
                  "cannot read", boost::filesystem::path("/gone"),
                  boost::system::errc::make_error_code(boost::system::errc::no_such_file_or_directory));
            }),
            -1);
  // The filesystem error's message carries its path, so the logged line names "/gone".
  EXPECT_TRUE(log.HasLine("FATAL", "Unexpected error", "/gone")) << log.Text();

  EXPECT_EQ(kes::RunGuarded([]() -> int { throw 42; }), -1);
  // An int is no exception class, so the line can only say "unknown kind".
  EXPECT_TRUE(log.HasLine("FATAL", "unknown kind")) << log.Text();
}

TEST(EntryGuardTest, TheConsoleIsToldTheLinesText) {
  testing_support::ScopedLogCapture log;
  std::string told;
  const auto tell = [&told](const std::string& text) { told = text; };
  EXPECT_EQ(kes::RunGuarded([]() -> int { throw std::bad_alloc(); }, tell), -1);
  EXPECT_EQ(told, "Unexpected error, the run stops: std::bad_alloc");
  // A run that returns -1 itself is no failure, so the callback is not called and `told` keeps the
  // earlier text.
  EXPECT_EQ(kes::RunGuarded([] { return -1; }, tell), -1);
  EXPECT_EQ(told, "Unexpected error, the run stops: std::bad_alloc");  // not called again
}

TEST(EntryGuardTest, PassesTheRunsOwnResultOn) {
  EXPECT_EQ(kes::RunGuarded([] { return 0; }), 0);
  EXPECT_EQ(kes::RunGuarded([] { return -1; }), -1);
}

}  // namespace
