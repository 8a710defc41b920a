/*
 * Linux side of the other-program checks. Old tables are written through WriteOldTable
 * (python3-dbf). The table is read back by the read_dbf.py script and each tag by the Perl
 * read_cdx.pl script. A missing module or command makes that part of a check pass silently, while
 * any other non-zero status is a test failure.
 */
#include "tabulix/support/other_xbase_programs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <boost/filesystem/operations.hpp>

#include "platform/c4/reader_scripts.h"
#include "tabulix/old_tables.h"

namespace tabulix_test {

namespace {

// The two statuses that the script helpers report for an interpreter or module that is not
// installed.
bool Missing(int status) { return status == c4_test::kModuleMissing || status == c4_test::kCommandMissing; }

// The keys of `tag` as XBase::Index reads them: "<record>\t<hex>" lines,
// or nothing when it is not installed.
bool ReadTag(const std::string& cdx_path, const std::string& tag, std::vector<std::string>* lines) {
  // An index keeps ten characters of a tag's name.
  const c4_test::Output keys =
      c4_test::Perl(c4_test::ScriptPath("read_cdx.pl"), c4_test::Quoted(cdx_path) + " " + tag.substr(0, 10));
  // Returning false lets callers skip this tag without failing.
  if (Missing(keys.status)) return false;
  // Any other failure is reported with the script's first output line, if there is one.
  EXPECT_EQ(keys.status, 0) << tag << ": " << (keys.lines.empty() ? "" : keys.lines[0]);
  *lines = c4_test::WithoutEmptyLast(keys.lines);
  return true;
}

}  // namespace

std::string PutOldTable(const std::string& name, const std::string& dbf_path, const std::string& cdx_path,
                        const std::string& fpt_path) {
  const OldTable& table = FindOldTable(name);
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  const int status = WriteOldTable(&code, table.layout, dbf_path, cdx_path, table.rows);
  // The context is only needed while the table is written, so it is undone before the status is
  // examined.
  code4initUndo(&code);
  if (Missing(status)) return "python3-dbf not installed";
  EXPECT_EQ(status, 0) << name;
  if (status != 0) return "the table was not written";
  // The writer puts the memo beside the data file as ".FPT", or ".fpt" when the upper-case name is
  // absent. For example, "data/PATIENTS.DBF" gives "data/PATIENTS.FPT".
  boost::filesystem::path written = boost::filesystem::path(dbf_path).replace_extension(".FPT");
  if (!boost::filesystem::exists(written)) written.replace_extension(".fpt");
  // Only the middle layout's memo is moved, and only when the caller asked for another name, such
  // as a different letter case.
  if (table.layout == tabulix::Layout::kMiddle && written != fpt_path) {
    boost::filesystem::rename(written, fpt_path);
  }
  return "";
}

void ExpectOtherReadersAgree(const std::string& dbf_path, const std::string& cdx_path,
                             const std::vector<std::string>& rows, const std::vector<unsigned>& live_records) {
  const c4_test::Output read = c4_test::Python(c4_test::ScriptPath("read_dbf.py"), c4_test::Quoted(dbf_path));
  if (!Missing(read.status)) {
    ASSERT_EQ(read.status, 0);
    // Opens a fresh table with each case's fields and an index with each case's tags, and checks
    // what the layout and tag checks say about it.
    const std::vector<std::string> lines = c4_test::WithoutEmptyLast(read.lines);
    EXPECT_EQ(lines.size(), rows.size());
    // Each line starts with 'L' for a live row, so counting those lines counts the live records.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == 'L'; }),
              static_cast<long>(live_records.size()));
    // Fifteen tabs per line means the marker followed by 15 fields.
    for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 15);
  }
  for (const char* tag : {"CRITERE_NOM", "CRITERE_NUMERO", "CRITERE_EXTNUM"}) {
    std::vector<std::string> lines;
    if (!ReadTag(cdx_path, tag, &lines)) continue;
    std::vector<unsigned> records;
    for (const std::string& line : lines) {
      // The record number is the text before the first tab. The numbers are sorted because index
      // order is key order, not record order.
      records.push_back(static_cast<unsigned>(std::stoul(line.substr(0, line.find('\t')))));
    }
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, live_records) << tag;
  }
}

void ExpectOtherReadersRead(const std::string& dbf_path, const std::string& cdx_path,
                            const std::vector<std::vector<std::string>>& live_rows,
                            const std::vector<std::pair<std::string, TagKeys>>& tags) {
  const c4_test::Output read = c4_test::Python(c4_test::ScriptPath("read_dbf.py"), c4_test::Quoted(dbf_path));
  if (!Missing(read.status)) {
    ASSERT_EQ(read.status, 0);
    std::vector<std::string> expected;
    for (const std::vector<std::string>& row : live_rows) {
      std::string line = "L";
      // Values are compared as hex, as the script prints them, so blanks and binary bytes stay
      // visible.
      for (const std::string& value : row) line += "\t" + c4_test::Hex(value);
      expected.push_back(line);
    }
    EXPECT_EQ(c4_test::WithoutEmptyLast(read.lines), expected);
  }
  for (const auto& tag : tags) {
    std::vector<std::string> lines;
    if (!ReadTag(cdx_path, tag.first, &lines)) continue;
    std::vector<std::string> expected;
    for (const auto& key : tag.second) expected.push_back(std::to_string(key.first) + "\t" + c4_test::Hex(key.second));
    EXPECT_EQ(lines, expected) << tag.first;
  }
}

}  // namespace tabulix_test
