#include "kestrel/new_report_file.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

// Reports of other runs of the same second already have the name and
// the first suffixes: they are left as they are.
TEST(NewReportFileTest, TakesTheFirstFreeNameAndNeverWritesIntoAnother) {
  struct Case {
    std::vector<std::string> taken;
    std::string made;
  };
  const Case cases[] = {
      {{}, "migration_report-20190506T101112.txt"},
      {{"migration_report-20190506T101112.txt"}, "migration_report-20190506T101112_2.txt"},
      {{"migration_report-20190506T101112.txt", "migration_report-20190506T101112_2.txt"},
       "migration_report-20190506T101112_3.txt"},
  };
  for (const Case& c : cases) {
    testing_support::TempDir temp;
    for (const std::string& name : c.taken) testing_support::WriteFile(temp.path() / name, "another run's");
    const std::wstring made =
        kes::CreateNewReportFile(temp.Wide("migration_report-20190506T101112.txt"));
    EXPECT_EQ(made, temp.Wide(c.made));
    EXPECT_EQ(testing_support::ReadFile(temp.path() / c.made), "");
    for (const std::string& name : c.taken) {
      EXPECT_EQ(testing_support::ReadFile(temp.path() / name), "another run's") << name;
    }
  }
}

TEST(NewReportFileTest, AFolderThatCannotHoldItThrows) {
  testing_support::TempDir temp;
  EXPECT_THROW(kes::CreateNewReportFile(temp.Wide("missing/report.txt")), std::logic_error);
}

}  // namespace
