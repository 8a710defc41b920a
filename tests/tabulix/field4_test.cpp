// The field objects over a real table in a temporary folder.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/c4/c4dll.h"
#include "support/temp_dir.h"
#include "tabulix/context4.h"
#include "tabulix/field4.h"
#include "tabulix/table4.h"

#include <boost/filesystem/operations.hpp>

namespace {

const FIELD4INFO kFields[] = {
    {"NOM", 'C', 40, 0, 0}, {"CODE", 'C', 10, 0, 0}, {"INFO", 'M', 10, 0, 0},
    {"NUM", 'N', 5, 0, 0},  {nullptr, 0, 0, 0, 0},
};

class Field4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(context_.Init(), 0);
    context_.Code()->errOff = 1;
    table_.Attach(d4create(context_.Code(), dir_.Utf8("T.DBF").c_str(), kFields, nullptr));
    ASSERT_NE(table_.Handle(), nullptr) << error4text(context_.Code());
    nom_.Init(table_.Handle(), 1);
    code_.Init(table_.Handle(), 2);
    info_.Init(table_.Handle(), 3);
    num_.Init(table_.Handle(), 4);
    ASSERT_EQ(d4appendStart(table_.Handle(), 0), 0);
    d4blank(table_.Handle());
    ASSERT_EQ(nom_.Assign("DUPONT"), 0);
    ASSERT_EQ(num_.Assign("42"), 0);
    ASSERT_EQ(d4append(table_.Handle()), 0);
  }

  testing_support::TempDir dir_;
  Context4 context_;
  Table4 table_;
  Field4 nom_, code_, num_;
  MemoField4 info_;
};

TEST_F(Field4Test, TextGivesTheStoredBytesWithTheirBlanksInOneBuffer) {
  const char* first = nom_.Text();
  EXPECT_EQ(std::string(first), "DUPONT" + std::string(34, ' '));
  EXPECT_EQ(nom_.Length(), 40u);
  EXPECT_EQ(nom_.MaxLength(), 40u);
  ASSERT_EQ(nom_.Assign("MARTIN"), 0);
  const char* second = nom_.Text();
  EXPECT_EQ(second, first);  // the same buffer, overwritten
  EXPECT_EQ(std::string(first, 6), "MARTIN");
  EXPECT_EQ(num_.ToLong(), 42);
  EXPECT_EQ(std::string(num_.Text()), "   42");
  EXPECT_EQ(nom_.IsNonText(), 0);
}

TEST_F(Field4Test, AssignCutsLongTextAndSaysSoExceptForMemos) {
  EXPECT_EQ(code_.Assign("123456789012"), -1);
  EXPECT_EQ(std::string(code_.Text()), "1234567890");
  EXPECT_EQ(code_.Assign("12345"), 0);
  const std::string memo(5000, 'm');
  EXPECT_EQ(info_.Assign(memo.c_str()), 0);
  EXPECT_EQ(info_.Length(), 5000u);
  EXPECT_EQ(std::string(info_.Text()), memo);
  ASSERT_EQ(d4flush(table_.Handle()), 0);
  ASSERT_EQ(table_.Close(), 0);
  table_.Attach(d4open(context_.Code(), dir_.Utf8("T.DBF").c_str()));
  MemoField4 info(table_.Handle(), 3);
  ASSERT_EQ(table_.GoTo(1), 0);
  EXPECT_EQ(std::string(info.Text()), memo);
}

TEST_F(Field4Test, AMemoEditedInPlaceIsWrittenOnceMarkedChanged) {
  ASSERT_EQ(info_.Assign("abc"), 0);
  ASSERT_EQ(d4flush(table_.Handle()), 0);
  ASSERT_EQ(info_.SetLength(6), 0);
  EXPECT_EQ(std::string(info_.ConstData(), 3), "abc");  // kept while growing
  std::memcpy(info_.Data() + 3, "def", 3);
  info_.MarkChanged();
  EXPECT_EQ(d4changed(table_.Handle(), -1), 1);
  ASSERT_EQ(d4flush(table_.Handle()), 0);
  ASSERT_EQ(table_.Close(), 0);
  table_.Attach(d4open(context_.Code(), dir_.Utf8("T.DBF").c_str()));
  MemoField4 info(table_.Handle(), 3);
  ASSERT_EQ(table_.GoTo(1), 0);
  EXPECT_EQ(std::string(info.Text()), "abcdef");
  EXPECT_EQ(info.SetLength(2), 0);
  EXPECT_EQ(std::string(info.ConstData(), info.Length()), "ab");
}

TEST_F(Field4Test, CheckLockFindsTheRecordLockedWhileTheTableIsOpen) {
  context_.Code()->lockEnforce = 1;
  ASSERT_EQ(table_.GoTo(1), 0);
  EXPECT_EQ(nom_.CheckLock(), 0);
  nom_.MarkChanged();
  EXPECT_EQ(d4changed(table_.Handle(), -1), 1);
}

TEST(Field4FoxPro, NumbersAndDateTimesPrintAsText) {
  testing_support::TempDir dir;
  for (const char* name : {"calls.dbf", "calls.FPT"}) {
    boost::filesystem::copy_file(boost::filesystem::path(C4_FIXTURES_DIR) / name, dir.path() / name);
  }
  Context4 context;
  ASSERT_EQ(context.Init(), 0);
  context.Code()->errOff = 1;
  context.Code()->autoOpen = 0;
  Table4 table;
  table.Attach(d4open(context.Code(), dir.Utf8("calls.dbf").c_str()));
  ASSERT_NE(table.Handle(), nullptr) << error4text(context.Code());
  Field4 id(table.Handle(), 1), date(table.Handle(), 3), subject(table.Handle(), 5);
  MemoField4 notes(table.Handle(), 6);
  ASSERT_EQ(table.GoTo(1), 0);
  EXPECT_EQ(std::string(id.Text()), "1");
  EXPECT_EQ(id.ToLong(), 1);
  EXPECT_EQ(id.IsNonText(), 1);
  EXPECT_EQ(date.IsNonText(), 1);
  EXPECT_EQ(std::string(date.Text()), "1994112113:35:39");
  EXPECT_EQ(std::string(notes.Text()),
            "Nancy told me about their blends. Thinking about it. Should call back later.");
  // At most 256 bytes of a field are copied.
  EXPECT_EQ(std::string(subject.Text()).size(), 254u);
}

// Reports on standard error of misuse on objects that were never bound.
TEST(Field4Unbound, MisuseIsReportedWithItsLocation) {
  struct NullText : Str4 {
    const char* ConstData() const override { return nullptr; }
    char* Data() override { return nullptr; }
  };
  struct Case {
    const char* name;
    void (*run)();
    const char* said;
  };
  const Case cases[] = {
      {"Field4::MarkChanged", [] { Field4().MarkChanged(); }, "error -970 at location 60107"},
      {"Field4::CheckLock", [] { EXPECT_EQ(Field4().CheckLock(), -970); }, "error -970 at location 60021"},
      {"MemoField4::MarkChanged", [] { MemoField4().MarkChanged(); }, "error -970 at location 60119"},
      {"MemoField4::SetLength", [] { EXPECT_EQ(MemoField4().SetLength(3), -970); },
       "error -970 at location 60121"},
      {"Str4::ToLong", [] { EXPECT_EQ(NullText().ToLong(), 0); }, "error -935 at location 60031"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    c.run();
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_EQ(NullText().Length(), 0u);
  EXPECT_EQ(std::string(NullText().Text()), "");
}

}  // namespace
