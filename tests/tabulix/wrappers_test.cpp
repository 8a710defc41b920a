// The context, table, relation, tag and field-list objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/c4/c4dll.h"
#include "support/temp_dir.h"
#include "tabulix/context4.h"
#include "tabulix/field_list4.h"
#include "tabulix/index_tag4.h"
#include "tabulix/relation4.h"
#include "tabulix/table4.h"

namespace {

const FIELD4INFO kFields[] = {
    {"NUMERO", 'C', 8, 0, 0}, {"NOM", 'C', 40, 0, 0}, {"DATE", 'D', 8, 0, 0},
    {"INFO", 'M', 10, 0, 0},  {nullptr, 0, 0, 0, 0},
};
const TAG4INFO kTags[] = {
    {"CRITERE_NOM", "NOM", ".NOT. DELETED()", 0, 0},
    {"CRITERE_NUMERO", "NUMERO", "", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

class WrappersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(context_.Init(), 0);
    context_.Code()->errOff = 1;
    table_.Attach(d4create(context_.Code(), dir_.Utf8("T.DBF").c_str(), kFields, kTags));
    ASSERT_NE(table_.Handle(), nullptr) << error4text(context_.Code());
  }

  testing_support::TempDir dir_;
  Context4 context_;
  Table4 table_;
};

std::vector<std::string> Names(const FieldList4& list) {
  std::vector<std::string> names;
  // Walked to its zeroed end entry, as the tool walks its static lists.
  for (const FIELD4INFO* f = list.Fields(); f->name != nullptr; ++f) names.push_back(f->name);
  return names;
}

TEST_F(WrappersTest, FieldListCopiesTheTableLayout) {
  FieldList4 list(table_.Handle());
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"NUMERO", "NOM", "DATE", "INFO"}));
  EXPECT_EQ(list.Fields()[1].type, 'C');
  EXPECT_EQ(list.Fields()[1].len, 40);
  EXPECT_EQ(list.Fields()[2].type, 'D');
  EXPECT_EQ(list.Fields()[3].nulls, 0);
  // The list creates a table of the same layout.
  Table4 copy;
  copy.Attach(d4create(context_.Code(), dir_.Utf8("COPY.DBF").c_str(), list.Fields(), nullptr));
  ASSERT_NE(copy.Handle(), nullptr);
  FieldList4 again(copy.Handle());
  EXPECT_EQ(Names(again), Names(list));
}

TEST(FieldList4, NamesAreCutAndUpperCased) {
  FieldList4 list;
  EXPECT_EQ(list.Add("patientnumber", 'C', 8, 0, 0), 0);
  EXPECT_EQ(list.Add("ab cd", 'N', 5, 2, r4null), 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"PATIENTNUM", "AB"}));
  EXPECT_EQ(list.Fields()[1].dec, 2);
  EXPECT_EQ(list.Fields()[1].nulls, r4null);
  list.Free();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Fields(), nullptr);

  ::testing::internal::CaptureStderr();
  FieldList4 none(nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("error -970 at location 60024"), std::string::npos);
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(WrappersTest, TagsAreFoundByNameOrSelection) {
  DATA4* data = table_.Handle();
  TAG4* nom = d4tag(data, "CRITERE_NOM");
  TAG4* numero = d4tag(data, "CRITERE_NUMERO");
  ASSERT_NE(nom, nullptr);
  ASSERT_NE(numero, nullptr);
  EXPECT_EQ(IndexTag4(data, "CRITERE_NUMERO").Handle(), numero);
  EXPECT_EQ(IndexTag4(data, "NONE").Handle(), nullptr);
  EXPECT_EQ(IndexTag4(data, nullptr).Handle(), d4tagNext(data, nullptr));  // none selected: the first
  d4tagSelect(data, numero);
  EXPECT_EQ(IndexTag4(data, nullptr).Handle(), numero);
}

TEST_F(WrappersTest, TableRelationAndContextLifecycle) {
  Relation4 relation;
  relation.Init(table_.Handle());
  EXPECT_NE(relation.Handle(), nullptr);
  relation.Free();
  EXPECT_EQ(relation.Handle(), nullptr);

  ::testing::internal::CaptureStderr();
  relation.Init(nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("error -970 at location 60118"), std::string::npos);
  EXPECT_EQ(relation.Handle(), nullptr);

  EXPECT_EQ(table_.GoTo(1), r4entry);  // the table is empty
  EXPECT_EQ(table_.Close(), 0);
  EXPECT_EQ(table_.Handle(), nullptr);
  EXPECT_EQ(table_.Close(), 0);

  // A second init undoes the first; the context stays usable.
  EXPECT_EQ(context_.Init(), 0);
  EXPECT_TRUE(context_.initialized());
  table_.Attach(d4open(context_.Code(), dir_.Utf8("T.DBF").c_str()));
  EXPECT_NE(table_.Handle(), nullptr);
  EXPECT_EQ(table_.Close(), 0);
  EXPECT_EQ(context_.InitUndo(), 0);
  EXPECT_FALSE(context_.initialized());
}

}  // namespace
