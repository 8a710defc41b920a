#include "platform/c4/expression.h"

#include "platform/c4/c4dll.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// NUMERO C 8, NOM C 10, DATE D 8, OK L 1, AMOUNT N 5: a record is the
// deletion flag and 32 bytes.
c4::DbfLayout Layout() {
  c4::DbfLayout layout;
  std::vector<c4::FieldSpec> fields = {
      {"NUMERO", 'C', 8, 0}, {"NOM", 'C', 10, 0}, {"DATE", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"AMOUNT", 'N', 5, 0}};
  c4::Error err;
  EXPECT_TRUE(c4::MakeLayout(fields, 0x03, false, &layout, &err)) << err.text;
  return layout;
}

std::string Record(bool deleted, const std::string& numero, const std::string& nom,
                   const std::string& date, char ok) {
  std::string r(1, deleted ? '*' : ' ');
  r += (numero + std::string(8, ' ')).substr(0, 8);
  r += (nom + std::string(10, ' ')).substr(0, 10);
  r += (date + std::string(8, ' ')).substr(0, 8);
  r += ok;
  r += "   12";
  return r;
}

TEST(C4Expression, CharacterResults) {
  c4::DbfLayout layout = Layout();
  const std::string row = Record(false, "M0000012", "dupont", "19311224", 'T');
  struct Case {
    const char* text;
    std::string value;
  };
  const Case cases[] = {
      {"NUMERO", "M0000012"},
      {"nom+numero", "dupont    M0000012"},
      {"UPPER(NOM)", "DUPONT    "},
      {"SUBSTR(NUMERO,2,1)", "0"},
      {"SUBS(NUMERO, 7)", "12"},
      {"SUBSTR(NUMERO,8,5)", "2"},  // the part past the end is dropped
      {"DTOS(DATE)+'x'", "19311224x"},
      {"\"a\" + [b] + 'c'", "abc"},
      {"UPPER(SUBSTR(NOM, 1, 3))", "DUP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c4::Error err;
    auto expr = c4::Expression::Compile(c.text, layout, 1252, &err);
    ASSERT_TRUE(expr) << err.text;
    ASSERT_EQ(expr->type(), c4::ValueType::kChar);
    ASSERT_EQ(expr->length(), c.value.size());
    std::string out(expr->length(), '?');
    expr->EvalChar(row.data(), &out[0]);
    EXPECT_EQ(out, c.value);
  }
}

TEST(C4Expression, Conditions) {
  c4::DbfLayout layout = Layout();
  const std::string live = Record(false, "M0000012", "DUPONT", "19311224", 'T');
  const std::string deleted = Record(true, "MA000012", "DUPONT", "", 'F');
  struct Case {
    const char* text;
    bool on_live;
    bool on_deleted;
  };
  const Case cases[] = {
      {".NOT. DELETED()", true, false},
      {"DELETED()", false, true},
      {".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", true, false},
      {"SUBSTR(NUMERO,2,1)<'A'", true, false},
      {"SUBSTR(NUMERO,2,1)>='A' .OR. DELETED()", false, true},
      {"NOM = 'DUP'", true, true},      // "=" compares as far as the right side goes
      {"NOM == 'DUP'", false, false},
      {"NOM <> 'DUPONT'", false, false},
      {"NOM # 'X'", true, true},
      {"OK", true, false},
      {"!OK", false, true},
      {"NOT OK AND DELETED()", false, true},
      {"(OK .OR. .F.) .AND. .T.", true, false},
      {"DTOS(DATE) > '19300101'", true, false},
      {"2 > 1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c4::Error err;
    auto expr = c4::Expression::Compile(c.text, layout, 1252, &err);
    ASSERT_TRUE(expr) << err.text;
    ASSERT_EQ(expr->type(), c4::ValueType::kLogical);
    EXPECT_EQ(expr->EvalLogical(live.data()), c.on_live);
    EXPECT_EQ(expr->EvalLogical(deleted.data()), c.on_deleted);
  }
}

TEST(C4Expression, RefusesWhatItDoesNotSupportWithASentence) {
  c4::DbfLayout layout = Layout();
  struct Case {
    const char* text;
    const char* said;
  };
  const Case cases[] = {
      {"ALLTRIM(NOM)", "function ALLTRIM() is not supported"},
      {"NOM-NUMERO", "\"-\" is not understood"},
      {"NOMS", "no field named NOMS"},
      {"AMOUNT", "field AMOUNT of type 'N' is not supported"},
      {"NOM+DATE", "joins character values only"},
      {"NOM+", "unexpected end of the expression"},
      {"UPPER(NOM", "expected \")\""},
      {"SUBSTR(NOM,0,1)", "whole-number constants"},
      {"SUBSTR(NOM,1.5)", "whole-number constants"},
      {"DTOS(NOM)", "DTOS takes one date value"},
      {".NOT. NOM", ".NOT. needs a logical value"},
      {"NOM < DATE", "different or logical types"},
      {"'open", "does not end"},
      {"NOM NUMERO", "unexpected \"NUMERO\""},
      {"OTHER->NOM", "\"-\" is not understood"},
      {"", "unexpected end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c4::Error err;
    EXPECT_FALSE(c4::Expression::Compile(c.text, layout, 1252, &err));
    EXPECT_EQ(err.code, e4expr);
    EXPECT_NE(err.text.find(c.said), std::string::npos) << err.text;
  }
}

}  // namespace
