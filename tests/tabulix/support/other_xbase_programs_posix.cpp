#include "tabulix/support/other_xbase_programs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/c4/reader_scripts.h"
#include "tabulix/old_tables.h"

namespace tabulix_test {

namespace {

bool Missing(int status) { return status == c4_test::kModuleMissing || status == c4_test::kCommandMissing; }

}  // namespace

std::string PutOlderTable(const TabulixMachine& machine, tabulix::Layout layout) {
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  const int status =
      WriteOldTable(&code, layout, machine.TablePath(), machine.Path("data/PATIENTS.CDX"), OldRows(layout));
  code4initUndo(&code);
  if (Missing(status)) return "python3-dbf not installed";
  EXPECT_EQ(status, 0);
  return status == 0 ? "" : "the table was not written";
}

void ExpectOtherReadersAgree(const TabulixMachine& machine, const std::vector<std::string>& rows,
                             const std::vector<unsigned>& live_records) {
  const c4_test::Output read =
      c4_test::Python(c4_test::ScriptPath("read_dbf.py"), c4_test::Quoted(machine.TablePath()));
  if (!Missing(read.status)) {
    ASSERT_EQ(read.status, 0);
    const std::vector<std::string> lines = c4_test::WithoutEmptyLast(read.lines);
    EXPECT_EQ(lines.size(), rows.size());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == 'L'; }),
              static_cast<long>(live_records.size()));
    for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 15);
  }
  for (const char* tag : {"CRITERE_NO", "CRITERE_NU", "CRITERE_EX"}) {
    const c4_test::Output keys = c4_test::Perl(
        c4_test::ScriptPath("read_cdx.pl"), c4_test::Quoted(machine.Path("data/PATIENTS.CDX")) + " " + tag);
    if (Missing(keys.status)) continue;
    ASSERT_EQ(keys.status, 0) << tag;
    std::vector<unsigned> records;
    for (const std::string& line : c4_test::WithoutEmptyLast(keys.lines)) {
      records.push_back(static_cast<unsigned>(std::stoul(line.substr(0, line.find('\t')))));
    }
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, live_records) << tag;
  }
}

}  // namespace tabulix_test
