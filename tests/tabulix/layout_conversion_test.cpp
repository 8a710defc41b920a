// Converting tables of the older layouts, as other programs wrote them, to
// the current layout, checked with this system's reader and (Linux build)
// python3-dbfread and Perl's XBase::Index; failures at every step of the
// file replacement; leftovers of an interrupted conversion; the oldest
// layout's dates.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "old_tables.h"
#include "platform/c4/cdx_reader.h"
#include "support/temp_dir.h"
#include "tabulix/context4.h"
#include "tabulix/conversion_mend.h"
#include "tabulix/layout_conversion.h"
#include "tabulix/layout_row_copy.h"
#include "tabulix/support/folder_files.h"
#include "tabulix/support/open_file_exchange.h"
#include "tabulix/support/other_xbase_programs.h"

namespace {

using tabulix::Layout;
using tabulix_test::FindOldTable;
using tabulix_test::FolderFiles;
using tabulix_test::OldRow;
using tabulix_test::OldTable;
using tabulix_test::TagKeys;
using Files = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::vector<std::string>>;

const char* const kTags[] = {"CRITERE_NOM", "CRITERE_NUMERO", "CRITERE_EXTNUM"};

// The current layout's values of an older row, text without its trailing
// blanks, dates as YYYYMMDD.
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

Rows ExpectedRows(const OldTable& table) {
  Rows rows;
  for (const OldRow& row : table.rows) {
    if (row.live) rows.push_back(Converted(table.layout, row));
  }
  return rows;
}

// The keys of a tag of the converted table: live rows get record numbers
// from 1 in their old order.
TagKeys ExpectedKeys(const OldTable& table, const std::string& tag) {
  std::vector<std::pair<std::string, long>> keys;
  long record = 0;
  for (const std::vector<std::string>& values : ExpectedRows(table)) {
    ++record;
    std::string key = values[0];
    if (tag == "CRITERE_NOM") key = values[1] + std::string(40 - values[1].size(), ' ') + values[2];
    if (tag == "CRITERE_EXTNUM") key = values[14];
    if (tag == "CRITERE_NUMERO" && key.size() > 1 && key[1] >= 'A') continue;
    keys.emplace_back(key, record);
  }
  std::sort(keys.begin(), keys.end());
  TagKeys in_order;
  for (const auto& key : keys) in_order.emplace_back(key.second, key.first);
  return in_order;
}

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Every tag's keys as this system's reader walks the index file.
std::vector<std::pair<std::string, TagKeys>> OwnTagKeys(const std::string& cdx_path) {
  const std::string bytes = testing_support::ReadFile(cdx_path);
  std::vector<c4::CdxTagInfo> tags;
  c4::Error error;
  EXPECT_TRUE(c4::ReadCdxTags(bytes, cdx_path, &tags, &error)) << error.text;
  std::vector<std::pair<std::string, TagKeys>> read;
  for (const c4::CdxTagInfo& tag : tags) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    EXPECT_TRUE(c4::ReadCdxKeys(bytes, cdx_path, tag, &keys, &error)) << error.text;
    TagKeys trimmed;
    for (const auto& key : keys) trimmed.emplace_back(key.second, TrimRight(key.first));
    read.emplace_back(tag.def.name, trimmed);
  }
  return read;
}

// Every row of the open table as this system's reader reads it, deleted
// ones in `deleted`.
Rows OwnRows(DATA4* table, Rows* deleted) {
  Rows live;
  d4tagSelect(table, nullptr);
  for (int rc = d4top(table); rc == r4success && !d4eof(table); rc = d4skip(table, 1)) {
    std::vector<std::string> values;
    for (int j = 1; j <= d4numFields(table); ++j) {
      FIELD4* field = d4fieldJ(table, j);
      values.push_back(f4type(field) == 'M' ? std::string(f4memoPtr(field), f4memoLen(field))
                                            : TrimRight(std::string(f4ptr(field), f4len(field))));
    }
    (d4deleted(table) ? deleted : &live)->push_back(values);
  }
  return live;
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
  // archives keep them (another base name when `base_` is set), with the
  // rows of the table `name` (old_tables.h). Why not, when they cannot be
  // written.
  std::string Put(const std::string& name) {
    return tabulix_test::PutOldTable(name, Dbf(), File(".cdx"), File(".fpt"));
  }

  int Convert(Layout from, tabulix::FileOps* ops = nullptr) {
    error_.clear();
    tabulix::FileOps plain;
    return tabulix::ConvertToCurrentLayout(context_, Dbf(), from, ops ? *ops : plain, &error_);
  }

  std::string File(const std::string& extension) const { return dir_.Utf8(base_ + extension); }
  std::string Dbf() const { return File(".DBF"); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& file : FolderFiles(dir_.Utf8())) names.push_back(file.first);
    return names;
  }

  // The converted table holds every live row of `table` in its old order,
  // no deleted one, and in each tag exactly the keys of those rows, as
  // this system's reader and (Linux build) the other programs read it.
  void ExpectConverted(const OldTable& table) {
    EXPECT_EQ(Names(), (std::vector<std::string>{base_ + ".DBF", base_ + ".cdx", base_ + ".fpt"}));
    const Rows rows = ExpectedRows(table);
    std::vector<std::pair<std::string, TagKeys>> tags;
    for (const char* tag : kTags) tags.emplace_back(tag, ExpectedKeys(table, tag));
    tabulix_test::ExpectOtherReadersRead(Dbf(), File(".cdx"), rows, tags);
    // Read before the table is opened, which may write the index again.
    const std::vector<std::pair<std::string, TagKeys>> own_tags = OwnTagKeys(File(".cdx"));
    EXPECT_EQ(own_tags.size(), tags.size());
    for (const auto& tag : tags) {
      // An index keeps ten characters of a tag's name.
      const auto own = std::find_if(own_tags.begin(), own_tags.end(),
                                    [&](const auto& t) { return t.first == tag.first.substr(0, 10); });
      ASSERT_NE(own, own_tags.end()) << tag.first;
      EXPECT_EQ(own->second, tag.second) << tag.first;
    }
    DATA4* data = d4open(context_.Code(), Dbf().c_str());
    ASSERT_NE(data, nullptr) << error4text(context_.Code());
    EXPECT_EQ(tabulix::RecognizeLayout(data), Layout::kCurrent);
    std::string error;
    EXPECT_EQ(tabulix::CheckPatientTags(data, &error), 0) << error;
    Rows deleted;
    EXPECT_EQ(OwnRows(data, &deleted), rows);
    EXPECT_EQ(deleted, Rows());
    d4close(data);
  }

  void ExpectEveryStepUndone(const std::string& name) {
    const OldTable& table = FindOldTable(name);
    Files before = FolderFiles(dir_.Utf8());
    // Syncs of the three files, three moves, the folder's sync, the first removal.
    for (int step = 1; step <= 8; ++step) {
      const std::string label = name + " step " + std::to_string(step);
      FailingOps ops({step});
      testing::internal::CaptureStderr();
      EXPECT_EQ(Convert(table.layout, &ops), -1) << label;
      testing::internal::GetCapturedStderr();
      EXPECT_NE(error_.find("made by the test"), std::string::npos) << error_;
      if (!tabulix_test::ExchangesFilesItHoldsOpen() && error_.find("undoing failed too") != std::string::npos) {
        // The old files, still open, could not go back: the next run's mend
        // undoes the swap, or finishes it once the data file was exchanged.
        std::string error;
        ASSERT_EQ(tabulix::MendConversion(Dbf(), 0, &error), 0) << label << ": " << error;
        if (FolderFiles(dir_.Utf8()) != before) {
          SCOPED_TRACE(label + ", finished by the next run");
          ExpectConverted(table);
          for (const auto& file : FolderFiles(dir_.Utf8())) boost::filesystem::remove(dir_.path() / file.first);
          ASSERT_EQ(Put(name), "");
          before = FolderFiles(dir_.Utf8());
          continue;
        }
      }
      EXPECT_EQ(FolderFiles(dir_.Utf8()), before) << label << ": " << error_;
    }
  }

  testing_support::TempDir dir_;
  std::string base_ = "PATIENTS";
  Context4 context_;
  std::string error_;
};

// The table `name` of old_tables.h in the test's folder, or the test is
// skipped when it cannot be written.
#define PUT_OR_SKIP(name)                                               \
  if (const std::string why = Put(name); !why.empty()) GTEST_SKIP() << why; \
  if (HasFailure()) return

TEST_F(LayoutConversionTest, MiddleLayoutGainsExtnumAndKeepsEveryLivePatientUnderItsNames) {
  PUT_OR_SKIP("conversion_middle");
  ASSERT_EQ(Convert(Layout::kMiddle), 0) << error_;
  ExpectConverted(FindOldTable("conversion_middle"));
}

TEST_F(LayoutConversionTest, OldestLayoutGoesStraightToTheCurrentOneWithRealDates) {
  PUT_OR_SKIP("conversion_oldest");
  testing::internal::CaptureStderr();
  int result = Convert(Layout::kOldest);
  std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_EQ(result, 0) << error_;
  // The memo file follows the letter case of the index's name.
  ExpectConverted(FindOldTable("conversion_oldest"));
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
  // A second live K0000001 after the conversion's middle rows.
  PUT_OR_SKIP("conversion_refused");
  Files before = FolderFiles(dir_.Utf8());
  EXPECT_EQ(Convert(Layout::kMiddle), -1);
  EXPECT_NE(error_.find("record 7 (NUMERO \"K0000001\")"), std::string::npos) << error_;
  EXPECT_EQ(FolderFiles(dir_.Utf8()), before);
}

// Every step of the replacement, from the new files' sync to the first
// removal of an old file, is undone when it fails: the old table is back
// byte for byte and no "PATIENT2.*" is left. (Where an exchange of a file
// the run holds open cannot be undone at once, the next run's mend undoes
// or finishes the swap: open_file_exchange.h.)
TEST_F(LayoutConversionTest, FailureAtAnyReplacementStepLeavesTheMiddleTable) {
  PUT_OR_SKIP("conversion_middle");
  ExpectEveryStepUndone("conversion_middle");
}

TEST_F(LayoutConversionTest, FailureAtAnyReplacementStepLeavesTheOldestTable) {
  PUT_OR_SKIP("conversion_oldest");
  ExpectEveryStepUndone("conversion_oldest");
}

// A table named like the conversion's new files, in either letter case,
// has them built as "PATIENT3.*": a failure at any step of the replacement
// is undone, the table is then converted whole, and the record of a run
// cut while building the new table is mended without touching the table.
TEST_F(LayoutConversionTest, ATableNamedPatient2IsConvertedBesideNewFilesOfAnotherName) {
  for (const char* base : {"PATIENT2", "patient2"}) {
    for (const char* name : {"conversion_middle", "conversion_oldest"}) {
      SCOPED_TRACE(std::string(base) + ", " + name);
      for (const auto& file : FolderFiles(dir_.Utf8())) boost::filesystem::remove(dir_.path() / file.first);
      base_ = base;
      PUT_OR_SKIP(name);
      ExpectEveryStepUndone(name);
      ASSERT_EQ(Convert(FindOldTable(name).layout), 0) << error_;
      ExpectConverted(FindOldTable(name));
      const Files converted = FolderFiles(dir_.Utf8());
      ASSERT_TRUE(tabulix::WriteJournal(dir_.Utf8(), {"convert", "build", "", 0, {}}, &error_)) << error_;
      std::ofstream(dir_.Utf8("PATIENT3.DBF")) << "half built";
      ASSERT_EQ(tabulix::MendConversion(Dbf(), 0, &error_), 0) << error_;
      EXPECT_EQ(FolderFiles(dir_.Utf8()), converted);
    }
  }
}

TEST_F(LayoutConversionTest, OldFileThatCannotBeRemovedAfterTheSwapIsNamedAndRemovedByTheNextRun) {
  PUT_OR_SKIP("conversion_middle");
  FailingOps ops({9});
  EXPECT_EQ(Convert(Layout::kMiddle, &ops), -1);
  EXPECT_NE(error_.find("the table was converted"), std::string::npos) << error_;
  EXPECT_NE(error_.find("PATIENT2.FPT"), std::string::npos) << error_;
  // The table itself is complete; the record tells the next run to finish.
  std::vector<std::string> names = Names();
  EXPECT_EQ(names, (std::vector<std::string>{"PATIENT2.FPT", "PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt",
                                             "TABULIX.JOURNAL"}));
  ASSERT_EQ(tabulix::MendConversion(Dbf(), 0, &error_), 0) << error_;
  ExpectConverted(FindOldTable("conversion_middle"));
}

// A swap that fails and whose undo fails too leaves a mix of both tables:
// the next run undoes the rest by the record, and the old table is back.
TEST_F(LayoutConversionTest, MixedTablesAreUndoneByTheNextRun) {
  PUT_OR_SKIP("conversion_middle");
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
  ExpectConverted(FindOldTable("conversion_middle"));
}

TEST_F(LayoutConversionTest, StaleFilesBesideAnUntouchedOldTableAreRemoved) {
  PUT_OR_SKIP("conversion_middle");
  for (const char* name : {"PATIENT2.DBF", "patient2.cdx", "Patient2.Fpt"}) {
    std::ofstream(dir_.Utf8(name)) << "left by an interrupted run";
  }
  ASSERT_EQ(Convert(Layout::kMiddle), 0) << error_;
  ExpectConverted(FindOldTable("conversion_middle"));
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
  PUT_OR_SKIP("conversion_middle");
  Files before = FolderFiles(dir_.Utf8());
  for (Layout from : {Layout::kOldest, Layout::kCurrent, Layout::kUnknown}) {
    EXPECT_EQ(Convert(from), -1) << LayoutName(from);
    EXPECT_FALSE(error_.empty());
    EXPECT_EQ(FolderFiles(dir_.Utf8()), before);
  }
}

}  // namespace
