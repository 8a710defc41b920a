// Recognising a table's layout field by field, and the check that the
// production index holds all three tags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tabulix/context4.h"
#include "tabulix/field_list4.h"
#include "tabulix/patient_layout.h"

namespace {

using tabulix::Layout;

// Copies a field array up to its entry with a null name, leaving that terminator out, so a case
// can replace, add or drop fields before LayoutOf puts a terminator back.
std::vector<FIELD4INFO> ListOf(const FIELD4INFO* fields) {
  std::vector<FIELD4INFO> list;
  for (; fields->name != nullptr; ++fields) list.push_back(*fields);
  return list;
}

class PatientLayoutTest : public ::testing::Test {
 protected:
  // The tests read failures from return values and error4text, so each test starts from a context
  // that has been set up.
  void SetUp() override {
    ASSERT_EQ(context_.Init(), 0);
    context_.Code()->errOff = 1;
  }

  // A table of exactly these fields (no index), closed again.
  Layout LayoutOf(std::vector<FIELD4INFO> fields) {
    // `fields` is a copy, so appending the terminator leaves the caller's case untouched.
    fields.push_back({nullptr, 0, 0, 0, 0});
    // Each table gets a name of its own (T1.DBF, T2.DBF, ...) from made_, so no create meets a
    // file that an earlier case left behind.
    std::string path = dir_.Utf8("T" + std::to_string(++made_) + ".DBF");
    DATA4* table = d4create(context_.Code(), path.c_str(), fields.data(), nullptr);
    EXPECT_NE(table, nullptr) << error4text(context_.Code());
    // The layout is recognised twice, from the open table and from its FieldList4, and both
    // answers must be the same.
    Layout layout = tabulix::RecognizeLayout(table);
    FieldList4 list(table);
    EXPECT_EQ(tabulix::RecognizeLayout(list), layout);
    d4close(table);
    return layout;
  }

  testing_support::TempDir dir_;
  Context4 context_;
  int made_ = 0;
};

TEST_F(PatientLayoutTest, RecognisesEachLayoutOnlyWhenEveryFieldMatches) {
  std::vector<FIELD4INFO> current = ListOf(tabulix::kCurrentLayoutFields);
  std::vector<FIELD4INFO> middle = ListOf(tabulix::kMiddleLayoutFields);
  std::vector<FIELD4INFO> oldest = ListOf(tabulix::kOldestLayoutFields);
  // The helpers take the list by value, so every case starts from the unaltered layout. For
  // example, changed(current, 14, EXTNUM of width 20) alters only the copy used by that one case.
  auto changed = [](std::vector<FIELD4INFO> list, size_t at, FIELD4INFO field) {
    list[at] = field;
    return list;
  };
  auto extended = [](std::vector<FIELD4INFO> list, FIELD4INFO field) {
    list.push_back(field);
    return list;
  };
  auto shortened = [](std::vector<FIELD4INFO> list) {
    list.pop_back();
    return list;
  };
  const struct {
    const char* what;
    std::vector<FIELD4INFO> fields;
    Layout expected;
  } kCases[] = {
      {"current", current, Layout::kCurrent},
      {"middle", middle, Layout::kMiddle},
      {"oldest", oldest, Layout::kOldest},
      {"names in lower case", changed(current, 0, {"numero", 'C', 8, 0, 0}), Layout::kCurrent},
      {"an extra field", extended(current, {"EXTRA", 'C', 5, 0, 0}), Layout::kUnknown},
      {"a field missing", shortened(oldest), Layout::kUnknown},
      {"another name", changed(middle, 1, {"NAME", 'C', 40, 0, 0}), Layout::kUnknown},
      {"another width", changed(current, 14, {"EXTNUM", 'C', 20, 0, 0}), Layout::kUnknown},
      {"another type", changed(oldest, 3, {"DATE", 'D', 8, 0, 0}), Layout::kUnknown},
      {"decimals", changed(oldest, 11, {"MULTI", 'N', 8, 2, 0}), Layout::kUnknown},
      {"numeric in place of text", changed(oldest, 11, {"MULTI", 'N', 8, 0, 0}), Layout::kUnknown},
  };
  // Each case passes only when the whole field list matches a layout: name case aside, any change
  // of name, width, type, decimals or count gives kUnknown.
  for (const auto& c : kCases) {
    EXPECT_EQ(LayoutOf(c.fields), c.expected) << c.what;
  }
  // A null table is answered with kUnknown.
  EXPECT_EQ(tabulix::RecognizeLayout(static_cast<DATA4*>(nullptr)), Layout::kUnknown);
}

TEST_F(PatientLayoutTest, TagCheckNamesEveryMissingTag) {
  const TAG4INFO* all = tabulix::kPatientTags;
  const struct {
    const char* what;
    std::vector<TAG4INFO> tags;
    int expected;
    const char* named;
  } kCases[] = {
      {"all three", {all[0], all[1], all[2]}, 0, ""},
      {"no CRITERE_NOM", {all[1], all[2]}, -1, "lacks the tag CRITERE_NOM"},
      {"no CRITERE_NUMERO", {all[0], all[2]}, -1, "lacks the tag CRITERE_NUMERO"},
      {"no CRITERE_EXTNUM", {all[0], all[1]}, -1, "lacks the tag CRITERE_EXTNUM"},
      {"only CRITERE_NOM", {all[0]}, -1, "lacks the tags CRITERE_NUMERO, CRITERE_EXTNUM"},
      {"no index", {}, -1, "has no production index"},
  };
  for (const auto& c : kCases) {
    // Cases without tags still get a terminator; an empty list gives a table that has no
    // production index.
    std::vector<TAG4INFO> tags = c.tags;
    tags.push_back({nullptr, nullptr, nullptr, 0, 0});
    std::string path = dir_.Utf8("T" + std::to_string(++made_) + ".DBF");
    DATA4* table =
        d4create(context_.Code(), path.c_str(), tabulix::kCurrentLayoutFields, tags.data());
    ASSERT_NE(table, nullptr) << c.what << ": " << error4text(context_.Code());
    // The library's own complaint about an unknown tag stays off.
    context_.Code()->errTagName = 1;
    std::string error;
    // The check returns 0 when all three tags are there and -1 otherwise. The message names every
    // missing tag in order, for example "lacks the tags CRITERE_NUMERO, CRITERE_EXTNUM".
    EXPECT_EQ(tabulix::CheckPatientTags(table, &error), c.expected) << c.what;
    // For "all three", `named` is empty and find always matches it, so only the return value is
    // checked.
    EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(context_.Code()->errorCode, 0) << c.what;
    // The check must leave errorCode at 0 and errTagName as it found it.
    EXPECT_EQ(context_.Code()->errTagName, 1);
    d4close(table);
  }
}

}  // namespace
