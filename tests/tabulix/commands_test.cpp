// The patient commands with their exact outputs, quiet and verbose.

#include <gtest/gtest.h>

#include "tabulix/support/tabulix_run.h"

namespace {

using tabulix_test::AddArgs;
using tabulix_test::RunResult;
using tabulix_test::SplitRecords;

// The byte that the quiet -g and -s output puts after every field of a record.
const char kSep = '\x1E';

// Fifteen values after -u: the number, the fourteen ADD values with fixed text for the rest, and
// rivo_patient_id last.
std::vector<std::string> UpdateArgs(const std::string& number, const std::string& nom,
                                    const std::string& prenom, const std::string& date,
                                    const std::string& extnum = "") {
  return {"-u", number, nom, prenom, "", "", date, "S", "R", "C", "V", "T1", "T2", "I", "1",
          extnum};
}

// Needs AddArgs to put the command word at index 0; the number goes in right after it.
std::vector<std::string> WithId(const std::string& number, const std::string& nom,
                                 const std::string& date, const std::string& extnum = "") {
  std::vector<std::string> args = AddArgs(nom, "Jo", date, extnum);
  args[0] = "-a_with_id";
  args.insert(args.begin() + 1, number);
  return args;
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_.CreateTable(); }

  RunResult Run(const std::vector<std::string>& args) { return machine_.Run(args); }
  // Returns the first record that -g prints, or an empty vector; callers that index it need a
  // match.
  std::vector<std::string> Get(const std::string& number) {
    const auto records = SplitRecords(Run({"-g", number}).out);
    return records.empty() ? std::vector<std::string>() : records[0];
  }

  tabulix_test::TabulixMachine machine_;
};

// A number is the last name's first letter, upper-cased, followed by a seven-digit count kept per
// letter: "martin" gets M0000001 and "Dupont" D0000001. A duplicate (same last name,
// case-sensitive, first name and date) prints "2\n" and exits with 2.
TEST_F(CommandsTest, AddGetSelectQuiet) {
  const struct {
    std::vector<std::string> args;
    std::string out;
    int code;
  } kSteps[] = {
      {AddArgs("martin", "Anne", "19800101"), "M0000001\n", 0},
      {AddArgs("Martin", "Anne", "19800101"), "M0000002\n", 0},  // NOM differs in case
      {AddArgs("martin", "Anne", "19800101"), "2\n", 2},          // duplicate
      {AddArgs("martin", "Anne", "19800102"), "M0000003\n", 0},   // another birth date
      {AddArgs("Dupont", "Luc", "", "EXT-1"), "D0000001\n", 0},
      {AddArgs("Durand", "Eve", "", "EXT-1"), "2\n", 2},          // external id in use
      {{"-g", "Z0000001"}, "", 1},
      {{"-s", "Nobody"}, "", 0},
  };
  for (const auto& step : kSteps) {
    const RunResult run = Run(step.args);
    // args[1] labels the step: the last name for an add, the looked-up text otherwise.
    EXPECT_EQ(run.out, step.out) << step.args[1];
    EXPECT_EQ(run.code, step.code) << step.args[1];
  }
  // The quiet -g output is the number followed by fourteen fields, each field preceded by the
  // separator, and then one separator more. An empty rivo_patient_id stores the number as EXTNUM.
  std::string expected = "M0000001";
  for (const char* value : {"martin", "Anne", "", "", "19800101", "", "", "", "", "", "", "", "",
                            "M0000001"}) {
    expected += kSep + std::string(value);
  }
  expected += kSep;
  EXPECT_EQ(Run({"-g", "M0000001"}).out, expected);
  // The look-up of -g takes the beginning of a number.
  EXPECT_EQ(Get("D")[0], "D0000001");
  // Field 14 is EXTNUM, here the given external id.
  EXPECT_EQ(Get("D0000001")[14], "EXT-1");
  // An empty birth date reads back as eight blanks.
  EXPECT_EQ(Get("D0000001")[5], "        ");

  // Select: every live patient in record order; by name, in name order,
  // case-sensitive, from the start of the last name.
  auto numbers = [](const std::string& out) {
    std::vector<std::string> n;
    for (const auto& record : SplitRecords(out)) n.push_back(record[0]);
    return n;
  };
  // Record order, not number order: D0000001 was added last, so it comes last.
  EXPECT_EQ(numbers(Run({"-s", ""}).out),
            (std::vector<std::string>{"M0000001", "M0000002", "M0000003", "D0000001"}));
  // "mar" skips M0000002, whose last name is "Martin".
  EXPECT_EQ(numbers(Run({"-s", "mar"}).out), (std::vector<std::string>{"M0000001", "M0000003"}));
  EXPECT_EQ(numbers(Run({"-s", "Du"}).out), (std::vector<std::string>{"D0000001"}));
}

// Update and delete print their result code with no newline, unlike the adds.
TEST_F(CommandsTest, UpdateAndDelete) {
  ASSERT_EQ(Run(AddArgs("Martin", "Anne", "19800101", "EXT-9")).out, "M0000001\n");
  ASSERT_EQ(Run(AddArgs("Martin", "Paul", "19800101")).out, "M0000002\n");

  RunResult run = Run(UpdateArgs("M0000001", "Martin", "Anne", "19800101", "EXT-9"));
  EXPECT_EQ(run.out, "0");  // the patient is no duplicate of itself
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Get("M0000001"),
            (std::vector<std::string>{"M0000001", "Martin", "Anne", "", "", "19800101", "S", "R",
                                      "C", "V", "T1", "T2", "I", "1", "EXT-9"}));
  // An empty rivo_patient_id gives EXTNUM back its number.
  EXPECT_EQ(Run(UpdateArgs("M0000001", "Martin", "Anne", "19800101")).out, "0");
  EXPECT_EQ(Get("M0000001")[14], "M0000001");
  // Becoming a duplicate of another patient is refused.
  run = Run(UpdateArgs("M0000001", "Martin", "Paul", "19800101"));
  EXPECT_EQ(run.out, "1");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Get("M0000001")[2], "Anne");
  // An unknown number fails the same way as a duplicate.
  run = Run(UpdateArgs("M0000009", "X", "Y", ""));
  EXPECT_EQ(run.out, "1");
  EXPECT_EQ(run.code, 1);

  run = Run({"-d", "M0000002"});
  EXPECT_EQ(run.out, "0");  // no patient folder: still deleted
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Run({"-g", "M0000002"}).out, "");
  EXPECT_EQ(SplitRecords(Run({"-s", ""}).out).size(), 1u);
  // A second delete of the same number finds no patient.
  EXPECT_EQ(Run({"-d", "M0000002"}).out, "1");
  // The deleted row stays in the table, listed with a leading '*'.
  EXPECT_EQ(tabulix_test::TableNumbers(machine_.TablePath()),
            (std::vector<std::string>{"M0000001", "*M0000002"}));
}

// -a_with_id keeps the given number and, with no external id, stores it as EXTNUM as well. A
// reused number fails with 2 and names itself on stderr. "B0000042" is then also an external id in
// use, because it is B0000042's EXTNUM.
TEST_F(CommandsTest, AddWithNumber) {
  RunResult run = Run(WithId("B0000042", "Bernard", "19700101"));
  EXPECT_EQ(run.out, "B0000042\n");
  EXPECT_EQ(Get("B0000042")[14], "B0000042");
  run = Run(WithId("B0000042", "Other", "19700101"));
  EXPECT_EQ(run.out, "2\n");
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.err.find("B0000042") != std::string::npos) << run.err;
  EXPECT_EQ(Run(WithId("C1", "Carl", "", "B0000042")).out, "2\n");  // external id in use
  EXPECT_EQ(Run(WithId("C1", "Carl", "", "RIVO7")).out, "C1\n");
  EXPECT_EQ(Get("C1")[14], "RIVO7");
}

// Program name plus sixteen words make the "17 arguments". The number appears twice: the "Record
// Number" line has no newline of its own, and the quiet "M0000001\n" follows it.
TEST_F(CommandsTest, VerboseOutputs) {
  RunResult run = machine_.Run({"-v", "-a", "Martin", "Anne", "", "", "19800101", "", "", "", "",
                                "", "", "", "", ""});
  std::string expected =
      "Verbose mode enable.\nADD command with 17 arguments:\nARGV[1] = -v\nARGV[2] = -a\n"
      "ARGV[3] = Martin\nARGV[4] = Anne\nARGV[5] = \nARGV[6] = \nARGV[7] = 19800101\n";
  for (int i = 8; i <= 16; ++i) expected += "ARGV[" + std::to_string(i) + "] = \n";
  expected +=
      "add_patient\nCPatient\nFirst name : Anne\nLast name : Martin\nFirst name Kanji: \n"
      "Last name Kanji: \nBirth Date: 19800101\nSocial Security number: \nRoad: \n"
      "Postal code: \nTown: \nPhone1: \nPhone2: \nComments: \nPhoto: \nRIVO Patient ID: \n"
      "Record Number : M0000001M0000001\n";
  EXPECT_EQ(run.out, expected);

  // The same add again is a duplicate: the failure text has no newline either and runs into the
  // "2\n" result.
  run = machine_.Run({"-v", "-a", "Martin", "Anne", "", "", "19800101", "", "", "", "", "", "",
                      "", "", ""});
  EXPECT_NE(run.out.find("RIVO Patient ID: \nFailed to create Patient2\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.code, 2);

  run = machine_.Run({"-v", "-g", "M0000001"});
  // A line of dashes frames the verbose field listing above and below.
  const std::string dashes(56, '-');
  EXPECT_EQ(run.out, "Verbose mode enable.\nGET command with 4 arguments:\nARGV[1] = -v\n"
                     "ARGV[2] = -g\nARGV[3] = M0000001\n" + dashes +
                         "\nnumero : M0000001\nnom : Martin\nprenom : Anne\nnomkanji : \n"
                         "prenomkanji : \ndate : 19800101\nsecu : \nrue : \ncp : \nville : \n"
                         "tel1 : \ntel2 : \ninfos : \nphoto : \nextNum : M0000001\n" + dashes +
                         "\n");

  run = machine_.Run({"-v", "-u", "M0000001", "Martin", "Anne", "", "", "19800101", "", "", "", "",
                      "", "", "", "", ""});
  EXPECT_NE(run.out.find("ARGV[17] = \nupdate_patient # 1 with number = M0000001\n"
                         "record updated\n0"),
            std::string::npos)
      << run.out;
  // Like the quiet update, the verbose one ends in its bare result code.
  EXPECT_EQ(run.out.back(), '0');

  // An unknown number is reported, then the bare "1".
  run = machine_.Run({"-v", "-d", "M0000007"});
  EXPECT_EQ(run.out, "Verbose mode enable.\nDELETE command with 4 arguments:\nARGV[1] = -v\n"
                     "ARGV[2] = -d\nARGV[3] = M0000007\nNo record with number = M0000007\n1");
  run = machine_.Run({"-v", "-d", "M0000001"});
  EXPECT_NE(run.out.find("M0000001\ndelete_patient # 1 with number = M0000001\nrecord deleted\n0"),
            std::string::npos)
      << run.out;
}

}  // namespace
