// New patient numbers: per prefix letter, continuing the highest number of
// the generated form, and the refusals that keep patients from repeating.

#include <gtest/gtest.h>

#include "tabulix/support/tabulix_run.h"

namespace {

using tabulix_test::AddArgs;
using tabulix_test::RunResult;

class NumbersTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_.CreateTable(); }

  // Adds a patient under a given number; its output.
  std::string AddWithNumber(const std::string& number, const std::string& nom) {
    std::vector<std::string> args = AddArgs(nom, number, "");
    args[0] = "-a_with_id";
    args.insert(args.begin() + 1, number);
    return machine_.Run(args).out;
  }
  std::string Add(const std::string& nom, const std::string& prenom = "P") {
    return machine_.Run(AddArgs(nom, prenom, "")).out;
  }

  tabulix_test::TabulixMachine machine_;
};

TEST_F(NumbersTest, FirstNumberOfAPrefixInAnEmptyTable) {
  EXPECT_EQ(Add("martin"), "M0000001\n");
  EXPECT_EQ(Add("Martin", "Q"), "M0000002\n");
  EXPECT_EQ(Add("bernard"), "B0000001\n");
}

TEST_F(NumbersTest, ContinuesTheHighestNumberOfThePrefix) {
  const struct {
    std::vector<std::string> present;
    std::string next;
  } kCases[] = {
      {{"M0000009"}, "M0000010"},
      {{"M0000009", "M0000010"}, "M0000011"},
      {{"M0000099"}, "M0000100"},
      {{"M0999999"}, "M1000000"},
      {{"L0000005", "N0000007"}, "M0000001"},
      // Numbers of other software (a letter in second place) and shorter
      // numbers given by callers never seed the generation.
      {{"M0000004", "MA000009"}, "M0000005"},
      {{"M0000004", "M12"}, "M0000005"},
      {{"M5"}, "M0000001"},
  };
  for (const auto& c : kCases) {
    tabulix_test::TabulixMachine machine;
    machine.CreateTable();
    int i = 0;
    for (const std::string& number : c.present) {
      std::vector<std::string> args = AddArgs("Seed", std::to_string(i++), "");
      args[0] = "-a_with_id";
      args.insert(args.begin() + 1, number);
      ASSERT_EQ(machine.Run(args).out, number + "\n");
    }
    EXPECT_EQ(machine.Run(AddArgs("Martin", "New", "")).out, c.next + "\n") << c.present.back();
  }
}

TEST_F(NumbersTest, TheDeletedHighestNumberIsUsedAgain) {
  EXPECT_EQ(Add("Martin", "A"), "M0000001\n");
  EXPECT_EQ(Add("Martin", "B"), "M0000002\n");
  EXPECT_EQ(machine_.Run({"-d", "M0000002"}).out, "0");
  EXPECT_EQ(Add("Martin", "C"), "M0000002\n");
}

TEST_F(NumbersTest, ANumberTakenAsAnExternalIdIsPassedOver) {
  // Without an external id, EXTNUM follows NUMERO: a number that is some
  // patient's external id is skipped by the retries.
  ASSERT_EQ(machine_.Run(AddArgs("Other", "X", "", "M0000001")).out, "O0000001\n");
  EXPECT_EQ(Add("Martin"), "M0000002\n");
}

TEST_F(NumbersTest, NonLetterNamesGetARandomLetter) {
  for (const char* nom : {"1abc", " lead", "\xc3\x89mile", ""}) {
    const RunResult run = machine_.Run(AddArgs(nom, nom, ""));
    ASSERT_EQ(run.code, 0) << nom << run.err;
    ASSERT_EQ(run.out.size(), 9u) << run.out;
    EXPECT_GE(run.out[0], 'A');
    EXPECT_LE(run.out[0], 'Z');
    EXPECT_EQ(run.out.substr(1, 6), "000000");  // the first or second of its letter
    EXPECT_EQ(run.out.back(), '\n');
  }
}

TEST_F(NumbersTest, AnExhaustedPrefixIsRefused) {
  ASSERT_EQ(AddWithNumber("M9999998", "Seed"), "M9999998\n");
  EXPECT_EQ(Add("Martin"), "M9999999\n");
  const RunResult run = machine_.Run(AddArgs("Martin", "Late", ""));
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("prefix M"), std::string::npos) << run.err;
  EXPECT_EQ(tabulix_test::TableNumbers(machine_.TablePath()),
            (std::vector<std::string>{"M9999998", "M9999999"}));
}

TEST_F(NumbersTest, DuplicatesAndExternalIds) {
  ASSERT_EQ(machine_.Run(AddArgs("Martin", "Anne", "19800101", "R1")).out, "M0000001\n");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } kCases[] = {
      {AddArgs("Martin", "Anne", "19800101"), "2\n"},           // same name and birth date
      {AddArgs("Martin", "Anne", "19800101", "R2"), "2\n"},     // also with an external id
      {AddArgs("Martin", "Anne", "19800102"), "M0000002\n"},    // another birth date
      {AddArgs("Petit", "Jean", "", "R1"), "2\n"},              // external id in use
      {AddArgs("Petit", "Jean", "", "r1"), "P0000001\n"},       // compared exactly
      // Names and external ids are compared as the table holds them: cut
      // at the field widths.
      {AddArgs(std::string(40, 'L') + "xyz", "F", "", ""), "L0000001\n"},
      {AddArgs(std::string(40, 'L') + "abc", "F", "", ""), "2\n"},
      {AddArgs("Roux", "Ana", "", "EXTERNAL-ID-0001-A"), "R0000001\n"},
      {AddArgs("Roux", "Bob", "", "EXTERNAL-ID-0001-B"), "2\n"},
  };
  for (const auto& c : kCases) {
    const RunResult run = machine_.Run(c.args);
    EXPECT_EQ(run.out, c.out) << c.args[1] << " " << c.args[14];
    if (c.out == "2\n") {
      EXPECT_EQ(run.code, 2);
      EXPECT_FALSE(run.err.empty());
    }
  }
}

}  // namespace
