// The table's progress record as any program tests for it: whatever has
// the record's name or its update's counts.

#include "platform/c4/progress_record.h"

#include <gtest/gtest.h>

#include <functional>

#include <boost/filesystem.hpp>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

TEST(ProgressRecord, AnythingUnderEitherNameIsPendingWork) {
  struct Case {
    const char* label;
    std::function<bool(const fs::path& folder)> place;  // false: not made on this system
    bool pending;
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) { return true; }, false},
      {"another file", [](const fs::path& f) { testing_support::WriteFile(f / "TABULIX.JOURNAL.old", "x"); return true; },
       false},
      {"the record", [](const fs::path& f) { testing_support::WriteFile(f / "TABULIX.JOURNAL", ""); return true; }, true},
      {"its update only",
       [](const fs::path& f) { testing_support::WriteFile(f / "TABULIX.JOURNAL.new", ""); return true; }, true},
      {"a folder", [](const fs::path& f) { return fs::create_directory(f / "TABULIX.JOURNAL"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing_support::TempDir dir;
    if (!c.place(dir.path())) continue;
    EXPECT_EQ(c4::HasPendingTableWork(dir.Utf8("PATIENTS.DBF")), c.pending);
  }
}

TEST(ProgressRecord, LiesInTheTablesFolder) {
  EXPECT_EQ(c4::ProgressRecordPath("dir/"), "dir/TABULIX.JOURNAL");
  EXPECT_EQ(c4::ProgressRecordPath("dir\\"), "dir\\TABULIX.JOURNAL");
}

}  // namespace
