// Converting tables of the older layouts, written by python3-dbf, to the
// current layout, checked with python3-dbfread and Perl's XBase::Index;
// failures at every step of the file replacement; leftovers of an
// interrupted conversion; the oldest layout's dates.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "old_tables.h"
#include "platform/c4/reader_scripts.h"
#include "support/temp_dir.h"
#include "tabulix/context4.h"
#include "tabulix/conversion_mend.h"
#include "tabulix/layout_conversion.h"
#include "tabulix/layout_row_copy.h"

namespace {

using tabulix::Layout;
using tabulix_test::FolderFiles;
using tabulix_test::OldRow;
using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kLongMemo = [] {
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "line " + std::to_string(i) + " of a note\r\n";
  return text;
}();

// NUMERO, NOM, PRENOM, NOMKJ, PRENOMKJ, DATE, SECU, RUE, CODE, VILLE,
// TEL1, TEL2, INFO, PHOTO.
const std::vector<OldRow> kMiddleRows = {
    {true, {"M0000001", "M\xFCller", "J\xE9r\xF4me", "", "", "19311224", "1 31 12 75 000",
            "12 rue de la Paix", "75002", "Paris", "0102030405", "", kLongMemo, "1"}},
    {false, {"D0000001", "Durand", "Eve", "", "", "19500101", "", "", "", "", "", "", "gone", ""}},
    {true, {"B0000001", "Bernard", "Luc", "", "", "", "", "", "", "", "", "", "short note", ""}},
    {true, {"ZA000001", "Zola", "Emile", "", "", "18400402", "", "", "", "", "", "", "", ""}},
    {true, {"K0000001", "Klein", "Anna", "", "", "20010203", "", "", "", "", "", "0607", "", "0"}},
    // A deleted twin of a live patient is left behind without a conflict.
    {false, {"B0000001", "Bernard", "Luc", "", "", "", "", "", "", "", "", "", "", ""}},
};

// NUMERO, NOM, PRENOM, DATE, SECU, RUE, CODE, VILLE, TEL1, TEL2, INFO, MULTI.
const std::vector<OldRow> kOldestRows = {
    {true, {"A0000001", "Martin", "Paul", "24/12/31", "1 31 12", "3 rue Haute", "75001", "Paris",
            "0102", "0304", "a note with blanks after it   ", "MULTI1"}},
    {true, {"A0000002", "Petit", "L\xE9" "a", "        ", "", "", "", "", "", "", "", ""}},
    {false, {"A0000003", "Gone", "Old", "01/01/20", "", "", "", "", "", "", "", ""}},
    {true, {"A0000004", "Roux", "Max", "31/02/45", "", "", "", "", "", "", "", ""}},
    {true, {"A0000005", "Blanc", "Ida", "29/02/04", "", "", "", "", "", "", "", ""}},
};

// The current layout's values of an older row, as dbfread reads them.
std::vector<std::string> Converted(Layout layout, const OldRow& row) {
  const std::vector<std::string>& v = row.values;
  if (layout == Layout::kMiddle) {
    std::vector<std::string> out = v;
    out.push_back(v[0]);
    return out;
  }
  bool valid;
  std::string info = v[10];
  info.erase(info.find_last_not_of(' ') + 1);
  return {v[0], v[1], v[2], "", "", tabulix::OldestDateToDate(v[3], &valid), v[4], v[5], v[6],
          v[7], v[8], v[9], info, "", v[0]};
}

std::vector<std::string> ExpectedLines(Layout layout, const std::vector<OldRow>& rows) {
  std::vector<std::string> lines;
  for (const OldRow& row : rows) {
    if (!row.live) continue;
    std::string line = "L";
    for (const std::string& value : Converted(layout, row)) line += "\t" + c4_test::Hex(value);
    lines.push_back(line);
  }
  return lines;
}

// The keys XBase::Index reads from a tag of the converted table: live rows
// get record numbers from 1 in their old order.
std::vector<std::string> ExpectedKeys(Layout layout, const std::vector<OldRow>& rows,
                                      const std::string& tag) {
  std::vector<std::pair<std::string, long>> keys;
  long record = 0;
  for (const OldRow& row : rows) {
    if (!row.live) continue;
    ++record;
    std::vector<std::string> values = Converted(layout, row);
    std::string key = values[0];
    if (tag == "CRITERE_NOM") key = values[1] + std::string(40 - values[1].size(), ' ') + values[2];
    if (tag == "CRITERE_EXTNUM") key = values[14];
    if (tag == "CRITERE_NUMERO" && key.size() > 1 && key[1] >= 'A') continue;
    keys.emplace_back(key, record);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> lines;
  for (const auto& key : keys) lines.push_back(std::to_string(key.second) + "\t" + c4_test::Hex(key.first));
  return lines;
}

// Makes the chosen calls fail; every other call does what it says.
class FailingOps : public tabulix::FileOps {
 public:
  explicit FailingOps(std::set<int> failing) : failing_(std::move(failing)) {}
  bool Exchange(const std::string& a, const std::string& b, std::string* error) override {
    return Fails(error) ? false : FileOps::Exchange(a, b, error);
  }
  bool Rename(const std::string& from, const std::string& to, std::string* error) override {
    return Fails(error) ? false : FileOps::Rename(from, to, error);
  }
  bool Remove(const std::string& path, std::string* error) override {
    return Fails(error) ? false : FileOps::Remove(path, error);
  }
  bool Sync(const std::string& path, std::string* error) override {
    return Fails(error) ? false : FileOps::Sync(path, error);
  }
  int calls() const { return calls_; }

 private:
  bool Fails(std::string* error) {
    if (failing_.count(++calls_) == 0) return false;
    *error = "failure " + std::to_string(calls_) + " made by the test";
    return true;
  }
  std::set<int> failing_;
  int calls_ = 0;
};

class LayoutConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(context_.Init(), 0);
    context_.Code()->errOff = 1;
  }

  // PATIENTS.DBF, PATIENTS.cdx and (middle layout) PATIENTS.fpt, as the
  // archives keep them. False when python3-dbf is missing.
  bool Write(Layout layout, const std::vector<OldRow>& rows) {
    int status = tabulix_test::WriteOldTable(context_.Code(), layout, Dbf(), dir_.Utf8("PATIENTS.cdx"), rows);
    if (status == c4_test::kModuleMissing || status == c4_test::kCommandMissing) return false;
    EXPECT_EQ(status, 0);
    if (layout == Layout::kMiddle) {
      boost::filesystem::rename(dir_.path() / "PATIENTS.FPT", dir_.path() / "PATIENTS.fpt");
    }
    return true;
  }

  int Convert(Layout from, tabulix::FileOps* ops = nullptr) {
    error_.clear();
    tabulix::FileOps plain;
    return tabulix::ConvertToCurrentLayout(context_, Dbf(), from, ops ? *ops : plain, &error_);
  }

  std::string Dbf() const { return dir_.Utf8("PATIENTS.DBF"); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& file : FolderFiles(dir_.Utf8())) names.push_back(file.first);
    return names;
  }

  void ExpectConverted(Layout layout, const std::vector<OldRow>& rows, const std::string& fpt_name) {
    EXPECT_EQ(Names(), (std::vector<std::string>{"PATIENTS.DBF", "PATIENTS.cdx", fpt_name}));
    c4_test::Output read = c4_test::Python(c4_test::ScriptPath("read_dbf.py"), c4_test::Quoted(Dbf()));
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(c4_test::WithoutEmptyLast(read.lines), ExpectedLines(layout, rows));
    for (const char* tag : {"CRITERE_NOM", "CRITERE_NUMERO", "CRITERE_EXTNUM"}) {
      // An index keeps ten characters of a tag's name.
      c4_test::Output keys =
          c4_test::Perl(c4_test::ScriptPath("read_cdx.pl"),
                        c4_test::Quoted(dir_.Utf8("PATIENTS.cdx")) + " " + std::string(tag).substr(0, 10));
      if (keys.status == c4_test::kModuleMissing) continue;
      ASSERT_EQ(keys.status, 0) << tag << ": " << (keys.lines.empty() ? "" : keys.lines[0]);
      EXPECT_EQ(c4_test::WithoutEmptyLast(keys.lines), ExpectedKeys(layout, rows, tag)) << tag;
    }
    DATA4* table = d4open(context_.Code(), Dbf().c_str());
    ASSERT_NE(table, nullptr) << error4text(context_.Code());
    EXPECT_EQ(tabulix::RecognizeLayout(table), Layout::kCurrent);
    std::string error;
    EXPECT_EQ(tabulix::CheckPatientTags(table, &error), 0) << error;
    d4close(table);
  }

  void ExpectEveryStepUndone(Layout layout) {
    Files before = FolderFiles(dir_.Utf8());
    // Syncs of the three files, three moves, the folder's sync, the first removal.
    for (int step = 1; step <= 8; ++step) {
      FailingOps ops({step});
      testing::internal::CaptureStderr();
      EXPECT_EQ(Convert(layout, &ops), -1) << LayoutName(layout) << " step " << step;
      testing::internal::GetCapturedStderr();
      EXPECT_NE(error_.find("made by the test"), std::string::npos) << error_;
      EXPECT_EQ(FolderFiles(dir_.Utf8()), before) << LayoutName(layout) << " step " << step;
    }
  }

  testing_support::TempDir dir_;
  Context4 context_;
  std::string error_;
};

#define WRITE_OR_SKIP(layout, rows)                                      \
  if (!Write(layout, rows)) GTEST_SKIP() << "python3-dbf not installed"; \
  if (HasFailure()) return

TEST_F(LayoutConversionTest, MiddleLayoutGainsExtnumAndKeepsEveryLivePatientUnderItsNames) {
  WRITE_OR_SKIP(Layout::kMiddle, kMiddleRows);
  ASSERT_EQ(Convert(Layout::kMiddle), 0) << error_;
  ExpectConverted(Layout::kMiddle, kMiddleRows, "PATIENTS.fpt");
}

TEST_F(LayoutConversionTest, OldestLayoutGoesStraightToTheCurrentOneWithRealDates) {
  WRITE_OR_SKIP(Layout::kOldest, kOldestRows);
  testing::internal::CaptureStderr();
  int result = Convert(Layout::kOldest);
  std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_EQ(result, 0) << error_;
  // The memo file follows the letter case of the index's name.
  ExpectConverted(Layout::kOldest, kOldestRows, "PATIENTS.fpt");
  // Only the row whose DATE is no date is told of; the blank one is not.
  EXPECT_NE(printed.find("record 4 (NUMERO \"A0000004\")"), std::string::npos) << printed;
  EXPECT_NE(printed.find("DATE \"31/02/45\" is no date"), std::string::npos) << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

TEST_F(LayoutConversionTest, OldestDatesBecomeRealDatesOrBlank) {
  const struct {
    const char* text;
    const char* date;
    bool valid;
  } kCases[] = {
      {"24/12/31", "19311224", true}, {"01.01.00", "19000101", true}, {"29/02/04", "19040229", true},
      {"        ", "", true},           {"", "", true},                 {"29/02/00", "", false},
      {"31/04/75", "", false},          {"00/01/75", "", false},        {"12/13/75", "", false},
      {"ab/cd/ef", "", false},          {"1/2/75  ", "", false},        {"24/12/3", "", false},
  };
  for (const auto& c : kCases) {
    bool valid = !c.valid;
    EXPECT_EQ(tabulix::OldestDateToDate(c.text, &valid), c.date) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
  }
}

TEST_F(LayoutConversionTest, LivePatientRefusedByAUniqueTagFailsTheConversionAndKeepsTheTable) {
  std::vector<OldRow> rows = kMiddleRows;
  rows.push_back({true, {"K0000001", "Klein", "Berta", "", "", "", "", "", "", "", "", "", "", ""}});
  WRITE_OR_SKIP(Layout::kMiddle, rows);
  Files before = FolderFiles(dir_.Utf8());
  EXPECT_EQ(Convert(Layout::kMiddle), -1);
  EXPECT_NE(error_.find("record 7 (NUMERO \"K0000001\")"), std::string::npos) << error_;
  EXPECT_EQ(FolderFiles(dir_.Utf8()), before);
}

// Every step of the replacement, from the new files' sync to the first
// removal of an old file, is undone when it fails: the old table is back
// byte for byte and no "PATIENT2.*" is left.
TEST_F(LayoutConversionTest, FailureAtAnyReplacementStepLeavesTheMiddleTable) {
  WRITE_OR_SKIP(Layout::kMiddle, kMiddleRows);
  ExpectEveryStepUndone(Layout::kMiddle);
}

TEST_F(LayoutConversionTest, FailureAtAnyReplacementStepLeavesTheOldestTable) {
  WRITE_OR_SKIP(Layout::kOldest, kOldestRows);
  ExpectEveryStepUndone(Layout::kOldest);
}

TEST_F(LayoutConversionTest, OldFileThatCannotBeRemovedAfterTheSwapIsNamedAndRemovedByTheNextRun) {
  WRITE_OR_SKIP(Layout::kMiddle, kMiddleRows);
  FailingOps ops({9});
  EXPECT_EQ(Convert(Layout::kMiddle, &ops), -1);
  EXPECT_NE(error_.find("the table was converted"), std::string::npos) << error_;
  EXPECT_NE(error_.find("PATIENT2.FPT"), std::string::npos) << error_;
  // The table itself is complete; the record tells the next run to finish.
  std::vector<std::string> names = Names();
  EXPECT_EQ(names, (std::vector<std::string>{"PATIENT2.FPT", "PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt",
                                             "TABULIX.JOURNAL"}));
  ASSERT_EQ(tabulix::MendConversion(Dbf(), 0, &error_), 0) << error_;
  ExpectConverted(Layout::kMiddle, kMiddleRows, "PATIENTS.fpt");
}

// A swap that fails and whose undo fails too leaves a mix of both tables:
// the next run undoes the rest by the record, and the old table is back.
TEST_F(LayoutConversionTest, MixedTablesAreUndoneByTheNextRun) {
  WRITE_OR_SKIP(Layout::kMiddle, kMiddleRows);
  Files before = FolderFiles(dir_.Utf8());
  FailingOps ops({5, 6});  // the memo's exchange, then undoing the index's
  EXPECT_EQ(Convert(Layout::kMiddle, &ops), -1);
  EXPECT_NE(error_.find("undoing failed too"), std::string::npos) << error_;
  Files mixed = FolderFiles(dir_.Utf8());
  ASSERT_EQ(mixed.size(), 7u);

  // Until it is mended, no conversion begins.
  EXPECT_EQ(Convert(Layout::kMiddle), 1);
  EXPECT_EQ(FolderFiles(dir_.Utf8()), mixed);
  ASSERT_EQ(tabulix::MendConversion(Dbf(), 0, &error_), 0) << error_;
  EXPECT_EQ(FolderFiles(dir_.Utf8()), before);
  ASSERT_EQ(Convert(Layout::kMiddle), 0) << error_;
  ExpectConverted(Layout::kMiddle, kMiddleRows, "PATIENTS.fpt");
}

TEST_F(LayoutConversionTest, StaleFilesBesideAnUntouchedOldTableAreRemoved) {
  WRITE_OR_SKIP(Layout::kMiddle, kMiddleRows);
  for (const char* name : {"PATIENT2.DBF", "patient2.cdx", "Patient2.Fpt"}) {
    std::ofstream(dir_.Utf8(name)) << "left by an interrupted run";
  }
  ASSERT_EQ(Convert(Layout::kMiddle), 0) << error_;
  ExpectConverted(Layout::kMiddle, kMiddleRows, "PATIENTS.fpt");
}

TEST_F(LayoutConversionTest, StaleFileBesideACurrentTableIsRefused) {
  DATA4* table = d4create(context_.Code(), Dbf().c_str(), tabulix::kCurrentLayoutFields,
                          tabulix::kPatientTags);
  ASSERT_NE(table, nullptr) << error4text(context_.Code());
  std::ofstream(dir_.Utf8("PATIENT2.FPT")) << "old memos";
  std::string error;
  EXPECT_EQ(tabulix::RemoveStaleConversionFiles(table, Dbf(), &error), -1);
  EXPECT_NE(error.find(dir_.Utf8("PATIENT2.FPT")), std::string::npos) << error;
  EXPECT_TRUE(boost::filesystem::exists(dir_.Utf8("PATIENT2.FPT")));
  d4close(table);
}

TEST_F(LayoutConversionTest, OnlyOlderLayoutsOfTheGivenKindAreConverted) {
  WRITE_OR_SKIP(Layout::kMiddle, kMiddleRows);
  Files before = FolderFiles(dir_.Utf8());
  for (Layout from : {Layout::kOldest, Layout::kCurrent, Layout::kUnknown}) {
    EXPECT_EQ(Convert(from), -1) << LayoutName(from);
    EXPECT_FALSE(error_.empty());
    EXPECT_EQ(FolderFiles(dir_.Utf8()), before);
  }
}

}  // namespace
