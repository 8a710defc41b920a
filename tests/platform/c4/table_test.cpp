// Round trips through the C-style interface on real files in a temporary
// folder: the patient table created, filled, changed and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "c4_test_util.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/cdx_reader.h"
#include "platform/c4/raw_file.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace {

using c4_test::AppendRow;
using c4_test::Get;
using c4_test::NumbersInOrder;
using c4_test::Patient;
using c4_test::ScopedCode;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class C4TableTest : public ::testing::Test {
 protected:
  std::string TablePath() const { return dir_.Utf8("PATIENTS.DBF"); }

  DATA4* CreateWith(const std::vector<c4_test::Row>& rows) {
    DATA4* data = c4_test::CreatePatientTable(code_.get(), TablePath());
    EXPECT_NE(data, nullptr) << error4text(code_.get());
    for (const auto& row : rows) EXPECT_EQ(AppendRow(data, row), 0) << error4text(code_.get());
    EXPECT_EQ(d4flush(data), 0);
    return data;
  }

  DATA4* Reopen(DATA4* data) {
    EXPECT_EQ(d4close(data), 0);
    DATA4* again = d4open(code_.get(), TablePath().c_str());
    EXPECT_NE(again, nullptr) << error4text(code_.get());
    return again;
  }

  // Each tag's keys in the index file, as record numbers in key order.
  std::vector<std::vector<uint32_t>> IndexFileOrders(const char* name = "PATIENTS.CDX") {
    std::string bytes = ReadFile(dir_.path() / name);
    std::vector<c4::CdxTagInfo> tags;
    c4::Error err;
    EXPECT_TRUE(c4::ReadCdxTags(bytes, "PATIENTS.CDX", &tags, &err)) << err.text;
    std::vector<std::vector<uint32_t>> orders;
    for (const auto& tag : tags) {
      std::vector<std::pair<std::string, uint32_t>> keys;
      EXPECT_TRUE(c4::ReadCdxKeys(bytes, "PATIENTS.CDX", tag, &keys, &err)) << err.text;
      orders.emplace_back();
      for (const auto& key : keys) orders.back().push_back(key.second);
    }
    return orders;
  }

  TempDir dir_;
  ScopedCode code_;
};

std::vector<uint32_t> RecordsInOrder(DATA4* data, const char* tag) {
  d4tagSelect(data, d4tag(data, tag));
  std::vector<uint32_t> records;
  for (int rc = d4top(data); rc == 0 && !d4eof(data); rc = d4skip(data, 1)) {
    records.push_back(static_cast<uint32_t>(d4recNoLow(data)));
  }
  return records;
}

TEST_F(C4TableTest, CreateWritesTableMemoAndIndexThatReopen) {
  DATA4* data = CreateWith({});
  for (const char* name : {"PATIENTS.DBF", "PATIENTS.CDX", "PATIENTS.FPT"}) {
    EXPECT_TRUE(boost::filesystem::exists(dir_.path() / name)) << name;
  }
  data = Reopen(data);
  EXPECT_EQ(d4recCountDo2(data), 0);
  EXPECT_EQ(d4numFields(data), 15);
  EXPECT_NE(d4index(data, nullptr), nullptr);
  // Tags are known by the ten characters an index keeps, in any case.
  for (const char* name : {"CRITERE_NOM", "CRITERE_NUMERO", "critere_extnum"}) {
    EXPECT_NE(d4tag(data, name), nullptr) << name;
  }
  EXPECT_EQ(d4tag(data, "CRITERE_X"), nullptr);
  d4tagSelect(data, d4tag(data, "CRITERE_NOM"));
  EXPECT_EQ(d4top(data), r4eof);
  EXPECT_TRUE(d4eof(data));
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, AppendUpdateDeleteAndRecallSurviveReopen) {
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne"), Patient("D0000001", "DURAND", "Paul"),
                            Patient("B0000001", "BERNARD", "Eve")});
  // Update: the second row gets another name and a memo.
  ASSERT_EQ(d4goLow2(data, 2, 1, 0), 0);
  c4_test::Assign(data, {{"NOM", "DUPONT"}, {"INFO", "first line\r\nsecond line"}});
  ASSERT_EQ(d4flush(data), 0);
  // Delete the first row, delete and recall the third.
  ASSERT_EQ(d4goLow2(data, 1, 1, 0), 0);
  d4delete(data);
  ASSERT_EQ(d4flush(data), 0);
  ASSERT_EQ(d4goLow2(data, 3, 1, 0), 0);
  d4delete(data);
  ASSERT_EQ(d4flush(data), 0);
  d4recall(data);
  ASSERT_EQ(d4flush(data), 0);

  data = Reopen(data);
  EXPECT_EQ(d4recCountDo2(data), 3);
  ASSERT_EQ(d4goLow2(data, 1, 1, 0), 0);
  EXPECT_TRUE(d4deleted(data));
  ASSERT_EQ(d4goLow2(data, 2, 1, 0), 0);
  EXPECT_FALSE(d4deleted(data));
  EXPECT_EQ(Get(data, "NOM"), "DUPONT");
  EXPECT_EQ(Get(data, "INFO"), "first line\r\nsecond line");
  ASSERT_EQ(d4goLow2(data, 3, 1, 0), 0);
  EXPECT_FALSE(d4deleted(data));

  EXPECT_EQ(NumbersInOrder(data, "CRITERE_NOM"), (std::vector<std::string>{"B0000001", "D0000001"}));
  EXPECT_EQ(NumbersInOrder(data, "CRITERE_NUMERO"), (std::vector<std::string>{"B0000001", "D0000001"}));
  EXPECT_EQ(NumbersInOrder(data, nullptr),
            (std::vector<std::string>{"M0000001", "D0000001", "B0000001"}));
  // The index file on disk holds the same orders as the tags in memory.
  std::vector<std::vector<uint32_t>> on_disk = IndexFileOrders();
  ASSERT_EQ(on_disk.size(), 3u);
  for (const char* tag : {"CRITERE_NOM", "CRITERE_NUMERO", "CRITERE_EXTNUM"}) {
    std::vector<uint32_t> expected = RecordsInOrder(data, tag);
    EXPECT_NE(std::find(on_disk.begin(), on_disk.end(), expected), on_disk.end()) << tag;
  }
  EXPECT_EQ(d4close(data), 0);
}

// A memo is read with its length in one go when it is short; the lengths
// around that size, and a last memo that ends the file, come back whole.
TEST_F(C4TableTest, MemosOfEveryLengthReadBackAfterReopen) {
  const size_t kLengths[] = {1, 503, 504, 505, 1100, 2};
  std::vector<c4_test::Row> rows;
  for (size_t i = 0; i < sizeof kLengths / sizeof kLengths[0]; ++i) {
    c4_test::Row row = c4_test::Patient("M000000" + std::to_string(i + 1), "MARTIN", "Anne");
    row["INFO"] = std::string(kLengths[i] - 1, char('a' + i)) + "z";
    rows.push_back(row);
  }
  DATA4* data = Reopen(CreateWith(rows));
  d4tagSelect(data, nullptr);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(d4goLow2(data, static_cast<long>(i + 1), 1, 0), 0);
    EXPECT_EQ(Get(data, "INFO"), rows[i]["INFO"]) << kLengths[i];
  }
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, LongMemosGoToFreshBlocksAndKeepTheirBytes) {
  std::string long_memo;
  for (int i = 0; long_memo.size() < 5000; ++i) long_memo += "line " + std::to_string(i) + "\r\n";
  const std::string latin("M\xFCller \xE9t\xE9 \x80", 13);  // code page 1252 bytes
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne")});
  ASSERT_EQ(d4top(data), 0);
  c4_test::Assign(data, {{"INFO", long_memo}, {"NOM", latin}});
  ASSERT_EQ(d4flush(data), 0);
  std::string memo_file_before = ReadFile(dir_.path() / "PATIENTS.FPT");

  // A new text never overwrites the old blocks: the file only grows.
  c4_test::Assign(data, {{"INFO", "short"}});
  ASSERT_EQ(d4flush(data), 0);
  std::string memo_file_after = ReadFile(dir_.path() / "PATIENTS.FPT");
  ASSERT_GT(memo_file_after.size(), memo_file_before.size());
  EXPECT_EQ(memo_file_after.substr(8, memo_file_before.size() - 8), memo_file_before.substr(8));

  c4_test::Assign(data, {{"INFO", long_memo}});
  ASSERT_EQ(d4flush(data), 0);
  // Saving the row again with the text it holds writes no new block.
  size_t memo_size = ReadFile(dir_.path() / "PATIENTS.FPT").size();
  ASSERT_EQ(Get(data, "INFO"), long_memo);
  c4_test::Assign(data, {{"INFO", long_memo}, {"PRENOM", "Marie"}});
  ASSERT_EQ(d4flush(data), 0);
  EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.FPT").size(), memo_size);
  data = Reopen(data);
  ASSERT_EQ(d4top(data), 0);
  EXPECT_EQ(Get(data, "INFO"), long_memo);
  EXPECT_EQ(Get(data, "NOM"), latin);

  // Emptying a memo leaves the record without a memo block.
  c4_test::Assign(data, {{"INFO", ""}});
  ASSERT_EQ(d4flush(data), 0);
  EXPECT_EQ(std::string(f4ptr(c4_test::FieldNamed(data, "INFO")), 10), std::string(10, ' '));
  EXPECT_EQ(Get(data, "INFO"), "");
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, SeeksOnEachTag) {
  DATA4* data = CreateWith({Patient("M0000002", "MARTIN", "Paul"), Patient("M0000001", "MARTIN", "Anne"),
                            Patient("D0000001", "DURAND", "Eve"), Patient("Z0000001", "ZOLA", "Emile")});
  struct Case {
    const char* tag;
    std::string value;
    int result;
    const char* numero;  // the row the seek stands on; "" at the end
  };
  const std::string anne = std::string("MARTIN") + std::string(34, ' ') + "Anne";
  const Case cases[] = {
      {"CRITERE_NUMERO", "M0000001", r4success, "M0000001"},
      {"CRITERE_NUMERO", "M", r4success, "M0000001"},          // prefix: first key beginning with it
      {"CRITERE_NUMERO", "M0000003", r4after, "Z0000001"},     // stops on the next larger key
      {"CRITERE_NUMERO", "M9999999", r4after, "Z0000001"},
      {"CRITERE_NUMERO", "ZZ", r4eof, ""},
      {"CRITERE_EXTNUM", "D0000001", r4success, "D0000001"},
      {"CRITERE_NOM", "MARTIN", r4success, "M0000001"},
      {"CRITERE_NOM", anne, r4success, "M0000001"},
      {"CRITERE_NOM", "MARTINEZ", r4after, "Z0000001"},
      {"CRITERE_NOM", "martin", r4eof, ""},                    // keys compare as bytes
      // A text longer than the key begins no key, unless what is past the
      // key's width is blank.
      {"CRITERE_NUMERO", "M00000012", r4after, "M0000002"},
      {"CRITERE_NUMERO", "M00000010", r4after, "M0000002"},
      {"CRITERE_NUMERO", "Z00000011", r4eof, ""},
      {"CRITERE_NUMERO", "M0000001   ", r4success, "M0000001"},
      {"CRITERE_NOM", anne + std::string(26, ' ') + "x", r4after, "M0000002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.value);
    d4tagSelect(data, d4tag(data, c.tag));
    EXPECT_EQ(d4seekN(data, c.value.data(), static_cast<short>(c.value.size())), c.result);
    EXPECT_EQ(d4eof(data) != 0, std::string(c.numero).empty());
    if (!d4eof(data)) {
      EXPECT_EQ(Get(data, "NUMERO"), c.numero);
    }
  }

  // d4seek and d4seekNext walk every key that begins with a text.
  d4tagSelect(data, d4tag(data, "CRITERE_NOM"));
  std::vector<std::string> martins;
  for (int rc = d4seek(data, "MARTIN"); rc == 0; rc = d4seekNext(data, "MARTIN")) {
    martins.push_back(Get(data, "PRENOM"));
  }
  EXPECT_EQ(martins, (std::vector<std::string>{"Anne", "Paul"}));
  d4tagSelect(data, d4tag(data, "CRITERE_NUMERO"));
  EXPECT_EQ(d4seek(data, "M00000012"), r4after);
  ASSERT_EQ(d4seek(data, "M0000001"), 0);
  EXPECT_EQ(d4seekNext(data, "M00000012"), r4after);
  EXPECT_EQ(Get(data, "NUMERO"), "M0000002");
  ASSERT_EQ(d4seek(data, "M0000001"), 0);
  EXPECT_EQ(d4seekNext(data, "M0000001 "), r4after);  // the only key beginning with it

  // From the end, one step back lands on the last key; before the first
  // key the table reports bof and stays on it.
  d4tagSelect(data, d4tag(data, "CRITERE_NUMERO"));
  ASSERT_EQ(d4seek(data, "ZZ"), r4eof);
  EXPECT_EQ(d4skip(data, -1), 0);
  EXPECT_EQ(Get(data, "NUMERO"), "Z0000001");
  ASSERT_EQ(d4positionSet(data, 0.0), 0);
  EXPECT_EQ(Get(data, "NUMERO"), "D0000001");
  EXPECT_EQ(d4skip(data, -1), r4bof);
  EXPECT_EQ(Get(data, "NUMERO"), "D0000001");
  EXPECT_EQ(d4skip(data, 10), r4eof);
  EXPECT_TRUE(d4eof(data));
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, UniqueTagsRefuseWithTwentyAndWriteNothing) {
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne")});
  std::string dbf_before = ReadFile(dir_.path() / "PATIENTS.DBF");

  EXPECT_EQ(AppendRow(data, Patient("M0000001", "OTHER", "Name")), r4unique);
  // The append stays started: a new number and id go in on the next try.
  c4_test::Assign(data, {{"NUMERO", "M0000002"}});
  EXPECT_EQ(d4append(data), r4unique);  // EXTNUM still repeats M0000001
  c4_test::Assign(data, {{"EXTNUM", "M0000002"}});
  EXPECT_EQ(d4append(data), 0);
  EXPECT_EQ(d4recCountDo2(data), 2);

  // A change that would repeat a unique key is refused and not written.
  ASSERT_EQ(d4goLow2(data, 2, 1, 0), 0);
  std::string dbf_two_rows = ReadFile(dir_.path() / "PATIENTS.DBF");
  EXPECT_NE(dbf_two_rows, dbf_before);
  c4_test::Assign(data, {{"EXTNUM", "M0000001"}});
  EXPECT_EQ(d4flush(data), r4unique);
  EXPECT_EQ(Get(data, "EXTNUM"), "M0000002");
  EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.DBF"), dbf_two_rows);
  EXPECT_EQ(d4close(data), 0);
}

// A change a unique tag refuses is reported by whichever call would have
// written it, and nothing reaches the files.
TEST_F(C4TableTest, ARefusedPendingChangeIsReportedByFlushUnlockAndClose) {
  using Call = int (*)(DATA4*);
  const std::pair<const char*, Call> calls[] = {
      {"d4flush", d4flush}, {"d4unlock", d4unlock}, {"d4close", d4close}};
  d4close(CreateWith({Patient("M0000001", "MARTIN", "Anne"), Patient("M0000002", "MARTIN", "Luc")}));
  const std::string dbf = ReadFile(dir_.path() / "PATIENTS.DBF");
  const std::string cdx = ReadFile(dir_.path() / "PATIENTS.CDX");
  for (const auto& call : calls) {
    SCOPED_TRACE(call.first);
    DATA4* data = d4open(code_.get(), TablePath().c_str());
    ASSERT_NE(data, nullptr) << error4text(code_.get());
    ASSERT_EQ(d4goLow2(data, 2, 1, 0), 0);
    c4_test::Assign(data, {{"NUMERO", "M0000001"}, {"NOM", "CHANGED"}});
    EXPECT_EQ(call.second(data), r4unique);
    if (call.second != d4close) {
      EXPECT_EQ(d4close(data), 0);
    }
    EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.DBF"), dbf);
    EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.CDX"), cdx);
  }
}

// Rows added before a refused change are still written by the close.
TEST_F(C4TableTest, ARefusedChangeAtCloseDropsOnlyItself) {
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne")});
  ASSERT_EQ(AppendRow(data, Patient("M0000002", "MARTIN", "Luc")), 0);
  c4_test::Assign(data, {{"NUMERO", "M0000001"}});
  EXPECT_EQ(d4close(data), r4unique);
  data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  EXPECT_EQ(NumbersInOrder(data, "CRITERE_NUMERO"), (std::vector<std::string>{"M0000001", "M0000002"}));
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, KeepFirstUniqueTagsAddTheRowButNotItsKey) {
  const TAG4INFO tags[] = {{"BY_NOM", "NOM", "", r4uniqueContinue, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  DATA4* data = d4create(code_.get(), TablePath().c_str(), c4_test::kPatientFields, tags);
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  for (const char* numero : {"M0000001", "M0000002", "M0000003"}) {
    EXPECT_EQ(AppendRow(data, Patient(numero, "MARTIN", numero)), 0);
  }
  EXPECT_EQ(d4recCountDo2(data), 3);
  EXPECT_EQ(NumbersInOrder(data, "BY_NOM"), (std::vector<std::string>{"M0000001"}));
  // When the row holding the key changes, the next row with it takes it.
  ASSERT_EQ(d4goLow2(data, 1, 1, 0), 0);
  c4_test::Assign(data, {{"NOM", "ZOLA"}});
  ASSERT_EQ(d4flush(data), 0);
  EXPECT_EQ(NumbersInOrder(data, "BY_NOM"), (std::vector<std::string>{"M0000002", "M0000001"}));
  // An index file only says "unique": the context says how such tags act.
  code_->errDefaultUnique = r4uniqueContinue;
  data = Reopen(data);
  EXPECT_EQ(NumbersInOrder(data, "BY_NOM"), (std::vector<std::string>{"M0000002", "M0000001"}));
  EXPECT_EQ(AppendRow(data, Patient("M0000004", "ZOLA", "x")), 0);
  EXPECT_EQ(d4recCountDo2(data), 4);
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, FiltersLeaveOutDeletedRowsAndLetterNumbers) {
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne"), Patient("MA000001", "MARTIN", "Luc"),
                            Patient("M0000002", "MOREAU", "Jean")});
  EXPECT_EQ(NumbersInOrder(data, "CRITERE_NUMERO"), (std::vector<std::string>{"M0000001", "M0000002"}));
  EXPECT_EQ(NumbersInOrder(data, "CRITERE_NOM"),
            (std::vector<std::string>{"M0000001", "MA000001", "M0000002"}));

  // A deleted row leaves every tag, so its number and id can be used again.
  ASSERT_EQ(d4goLow2(data, 3, 1, 0), 0);
  d4delete(data);
  ASSERT_EQ(d4flush(data), 0);
  EXPECT_EQ(NumbersInOrder(data, "CRITERE_EXTNUM"), (std::vector<std::string>{"M0000001", "MA000001"}));
  EXPECT_EQ(AppendRow(data, Patient("M0000002", "MEYER", "Ida")), 0);
  EXPECT_EQ(NumbersInOrder(data, "CRITERE_NUMERO"), (std::vector<std::string>{"M0000001", "M0000002"}));
  // Recalling the old row would repeat the number: refused.
  ASSERT_EQ(d4goLow2(data, 3, 1, 0), 0);
  d4recall(data);
  EXPECT_EQ(d4flush(data), r4unique);
  EXPECT_TRUE(d4deleted(data));
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, TextIsCutAtTheWidthNeverInsideADoubleByteCharacter) {
  code_->codePage = 932;
  DATA4* data = CreateWith({});
  // Fifteen single bytes, then a Shift-JIS character whose first byte would
  // be the sixteenth of NOMKJ (16 wide): the whole character is left out.
  const std::string name = std::string(15, 'A') + "\x88\x9F";
  const std::string kanji = "\x93\x63\x92\x86";  // two characters, four bytes
  ASSERT_EQ(AppendRow(data, {{"NUMERO", "T0000001"}, {"NOMKJ", name}, {"PRENOMKJ", kanji},
                             {"NOM", std::string(45, 'N')}, {"EXTNUM", "T0000001"}}),
            0);
  data = Reopen(data);
  ASSERT_EQ(d4top(data), 0);
  EXPECT_EQ(std::string(f4ptr(c4_test::FieldNamed(data, "NOMKJ")), 16), std::string(15, 'A') + " ");
  EXPECT_EQ(Get(data, "PRENOMKJ"), kanji);
  EXPECT_EQ(Get(data, "NOM"), std::string(40, 'N'));
  EXPECT_EQ(d4close(data), 0);
  EXPECT_EQ(static_cast<unsigned char>(ReadFile(dir_.path() / "PATIENTS.DBF")[29]), 0x7B);
}

TEST_F(C4TableTest, ATableOpenForReadingRefusesWrites) {
  d4close(CreateWith({Patient("M0000001", "MARTIN", "Anne")}));
  std::string dbf = ReadFile(dir_.path() / "PATIENTS.DBF");
  code_->readOnly = 1;
  DATA4* data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  EXPECT_EQ(AppendRow(data, Patient("M0000002", "MARTIN", "Luc")), e4write);
  ASSERT_EQ(d4top(data), 0);
  c4_test::Assign(data, {{"NOM", "OTHER"}});
  EXPECT_EQ(d4flush(data), e4write);
  EXPECT_EQ(d4close(data), e4write);  // the change still cannot be written
  EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.DBF"), dbf);
}

TEST_F(C4TableTest, ASecondOpenWaitsABoundedTimeForTheLock) {
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne")});
  ScopedCode other;
  other->lockAttempts = 3;
  other->lockDelay = 5;
  other->lockWait = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(d4open(other.get(), TablePath().c_str()), nullptr);
  EXPECT_EQ(other->errorCode, e4lock);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(d4close(data), 0);
  DATA4* after_close = d4open(other.get(), TablePath().c_str());
  EXPECT_NE(after_close, nullptr);
  EXPECT_EQ(d4close(after_close), 0);
}

TEST_F(C4TableTest, CreateRefusesWhatTheIndexCannotHoldAndLeavesNoFile) {
  struct Case {
    const char* expression;
    const char* filter;
    const char* said;  // part of the error text
  };
  const Case cases[] = {
      {"ALLTRIM(NOM)", "", "ALLTRIM"},
      {"NOM-PRENOM", "", "\"-\""},
      {"NOMX", "", "no field named NOMX"},
      {"DELETED()", "", "does not give text"},
      {"NOM", "NUMERO", "not a condition"},
      {"SUBSTR(NOM,NUMERO,1)", "", "constants"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const TAG4INFO tags[] = {{"T", c.expression, c.filter, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    EXPECT_EQ(d4create(code_.get(), TablePath().c_str(), c4_test::kPatientFields, tags), nullptr);
    EXPECT_NE(std::string(error4text(code_.get())).find(c.said), std::string::npos)
        << error4text(code_.get());
    EXPECT_FALSE(boost::filesystem::exists(dir_.path() / "PATIENTS.DBF"));
  }
}

TEST_F(C4TableTest, AnIndexThatCannotBeUsedLeavesTheTableOpenWithoutIt) {
  d4close(CreateWith({Patient("M0000001", "MARTIN", "Anne")}));
  std::string dbf = ReadFile(dir_.path() / "PATIENTS.DBF");
  std::string cdx = ReadFile(dir_.path() / "PATIENTS.CDX");
  size_t at = cdx.find(std::string("NOM+PRENOM\0", 11));
  ASSERT_NE(at, std::string::npos);
  std::string unknown = cdx;
  unknown.replace(at, 10, "NOM-PRENOM");
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    const char* said;
  };
  const Case cases[] = {
      {"unknown expression", true, unknown, "\"-\""},
      {"truncated", true, cdx.substr(0, 1000), "too short"},
      {"nodes cut off", true, cdx.substr(0, cdx.size() - 512), "outside the file"},
      {"missing", false, "", "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boost::filesystem::remove(dir_.path() / "PATIENTS.CDX");
    if (c.present) WriteFile(dir_.path() / "PATIENTS.CDX", c.bytes);
    DATA4* data = d4open(code_.get(), TablePath().c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(d4index(data, nullptr), nullptr);
    EXPECT_EQ(d4tag(data, "CRITERE_NOM"), nullptr);
    EXPECT_NE(std::string(error4text(code_.get())).find(c.said), std::string::npos)
        << error4text(code_.get());
    // A change would leave the index behind the rows: refused.
    EXPECT_EQ(AppendRow(data, Patient("M0000002", "MARTIN", "Luc")), e4index);
    ASSERT_EQ(d4top(data), 0);
    d4delete(data);
    EXPECT_EQ(d4flush(data), e4index);
    d4changed(data, 0);  // drop the refused change
    EXPECT_EQ(d4close(data), 0);
    EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.DBF"), dbf);
    EXPECT_EQ(boost::filesystem::exists(dir_.path() / "PATIENTS.CDX"), c.present);
    if (c.present) {
      EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.CDX"), c.bytes);
    }
  }
}

TEST_F(C4TableTest, FileNamesAreFoundWhateverTheirCase) {
  d4close(CreateWith({Patient("M0000001", "MARTIN", "Anne")}));
  // Through another name: Wine keeps a name that a rename changes in case only.
  boost::filesystem::rename(dir_.path() / "PATIENTS.DBF", dir_.path() / "moved.dbf");
  boost::filesystem::rename(dir_.path() / "moved.dbf", dir_.path() / "Patients.dbf");
  boost::filesystem::rename(dir_.path() / "PATIENTS.CDX", dir_.path() / "moved.cdx");
  boost::filesystem::rename(dir_.path() / "moved.cdx", dir_.path() / "patients.cdx");
  DATA4* data = d4open(code_.get(), dir_.Utf8("PATIENTS").c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  EXPECT_NE(d4index(data, "PATIENTS"), nullptr);
  EXPECT_EQ(std::string(d4fileName(data)), c4::NormalizeSeparators(dir_.Utf8("Patients.dbf")));
  EXPECT_EQ(AppendRow(data, Patient("M0000002", "MARTIN", "Luc")), 0);
  EXPECT_EQ(d4close(data), 0);
  // The index is written again under the name it was found by (listed, as
  // a case-blind file system finds either name).
  std::vector<std::string> names;
  for (const auto& entry : boost::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "patients.cdx"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "PATIENTS.CDX"), names.end());
  std::vector<std::vector<uint32_t>> orders = IndexFileOrders("patients.cdx");
  ASSERT_EQ(orders.size(), 3u);
  for (const auto& order : orders) EXPECT_EQ(order.size(), 2u);
}

TEST_F(C4TableTest, CreateKeepsOrReplacesExistingFilesWhateverTheirCase) {
  // Leftovers of another run, named in another letter case.
  WriteFile(dir_.path() / "patients.dbf", "old table");
  WriteFile(dir_.path() / "Patients.fpt", "old memo");
  WriteFile(dir_.path() / "patients.Cdx", "old index");
  auto names = [this] {
    std::vector<std::string> found;
    for (const auto& entry : boost::filesystem::directory_iterator(dir_.path())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> leftovers = names();

  // With safety on, creating refuses and leaves every existing file alone.
  code_->safety = 1;
  EXPECT_EQ(c4_test::CreatePatientTable(code_.get(), TablePath()), nullptr);
  EXPECT_EQ(names(), leftovers);
  EXPECT_EQ(ReadFile(dir_.path() / "patients.dbf"), "old table");
  EXPECT_EQ(ReadFile(dir_.path() / "Patients.fpt"), "old memo");
  EXPECT_EQ(ReadFile(dir_.path() / "patients.Cdx"), "old index");

  // Without it, the files are replaced under the names they have, so the
  // table never opens a stale memo file or index beside the new ones.
  code_->safety = 0;
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne")});
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(d4top(data), 0);
  c4_test::Assign(data, {{"INFO", "a memo"}});
  data = Reopen(data);
  EXPECT_EQ(names(), leftovers);
  ASSERT_EQ(d4top(data), 0);
  EXPECT_EQ(Get(data, "INFO"), "a memo");
  EXPECT_NE(d4index(data, nullptr), nullptr);
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, AUniqueTagReadFromAFileGivesALeavingKeyToTheNextRowHoldingIt) {
  // Another program's unique tag keeps the first of two rows that share a
  // key; when that row leaves the tag the second one must take its place.
  const TAG4INFO tags[] = {{"BY_NOM", "NOM", ".NOT. DELETED()", r4uniqueContinue, 0},
                           {nullptr, nullptr, nullptr, 0, 0}};
  DATA4* data = d4create(code_.get(), TablePath().c_str(), c4_test::kPatientFields, tags);
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  ASSERT_EQ(AppendRow(data, Patient("M0000001", "MARTIN", "Anne")), 0);
  ASSERT_EQ(AppendRow(data, Patient("M0000002", "MARTIN", "Luc")), 0);
  code_->errDefaultUnique = r4unique;
  data = Reopen(data);
  EXPECT_EQ(NumbersInOrder(data, "BY_NOM"), (std::vector<std::string>{"M0000001"}));
  ASSERT_EQ(d4goLow2(data, 1, 1, 0), 0);
  d4delete(data);
  ASSERT_EQ(d4flush(data), 0);
  EXPECT_EQ(NumbersInOrder(data, "BY_NOM"), (std::vector<std::string>{"M0000002"}));
  // The key is held again, so another row with it is still refused.
  EXPECT_EQ(AppendRow(data, Patient("M0000003", "MARTIN", "Eve")), r4unique);
  EXPECT_EQ(d4close(data), 0);
  std::vector<std::vector<uint32_t>> on_disk = IndexFileOrders();
  ASSERT_EQ(on_disk.size(), 1u);
  EXPECT_EQ(on_disk[0], (std::vector<uint32_t>{2}));
}

TEST_F(C4TableTest, ATableCreatedWithTagsHasItsIndexOpenWhateverTheContextSays) {
  code_->autoOpen = 0;
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne")});
  ASSERT_NE(data, nullptr);
  EXPECT_NE(d4index(data, nullptr), nullptr);
  EXPECT_EQ(d4close(data), 0);
  // Reopened without its index, the table can be read but not changed.
  data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(d4index(data, nullptr), nullptr);
  EXPECT_EQ(d4recCountDo2(data), 1);
  EXPECT_EQ(AppendRow(data, Patient("M0000002", "MARTIN", "Luc")), e4index);
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4TableTest, ARelationOutlivingItsTableIsFreedSafely) {
  DATA4* data = CreateWith({Patient("M0000001", "MARTIN", "Anne")});
  RELATE4* relation = relate4init(data);
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(d4close(data), 0);
  EXPECT_EQ(relation->data, nullptr);
  EXPECT_EQ(relate4free(relation, 1), 0);
}

TEST_F(C4TableTest, ATableThatNamesNoCodePageIsInTheMachinesCodePage) {
  testing_support::ScopedEnv acp("WINHOST_ACP", "932");
  code_->codePage = 0;  // the table gets no code page mark
  DATA4* data = CreateWith({});
  const std::string name = std::string(15, 'A') + "\x88\x9F";
  ASSERT_EQ(AppendRow(data, {{"NUMERO", "T0000001"}, {"NOMKJ", name}, {"EXTNUM", "T0000001"}}), 0);
  data = Reopen(data);
  ASSERT_EQ(d4top(data), 0);
  EXPECT_EQ(std::string(f4ptr(c4_test::FieldNamed(data, "NOMKJ")), 16), std::string(15, 'A') + " ");
  EXPECT_EQ(d4close(data), 0);
  EXPECT_EQ(ReadFile(dir_.path() / "PATIENTS.DBF")[29], '\0');
}

}  // namespace
