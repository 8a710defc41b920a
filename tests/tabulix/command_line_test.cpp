// The command line: the environment variable, the prefixes, the command
// words, the exact argument counts and the texts printed for each.

#include <gtest/gtest.h>

#include "support/system_separators.h"
#include "tabulix/support/tabulix_run.h"

namespace {

using tabulix_test::RunResult;
using tabulix_test::TabulixMachine;

// Printed when no arguments are given; an unrecognised first word gets kUnknownCommand instead.
const char kUnknownOption[] = "Unknown option. Use -h option for software usage.\n";
const char kUnknownCommand[] = "Unknown command. Use -h option for software usage.\n";
const char kAddUsage[] =
    "-a lastname firstname kanji_lastname kanji_firstname date social_security_number road "
    "postal_code town phone1 phone2 infos photo rivo_patient_id";
const char kUsage[] =
    "Usage is:\n"
    "   ADD patient: -a lastname firstname kanji_lastname kanji_firstname date "
    "social_security_number road postal_code town phone1 phone2 infos photo rivo_patient_id\n"
    "   ADD patient: -a_with_id extnum lastname firstname kanji_lastname kanji_firstname date "
    "social_security_number road postal_code town phone1 phone2 infos photo rivo_patient_id\n"
    "   DELETE patient: -d extnum\n"
    "   UPDATE patient: -u extnum lastname firstname kanji_lastname kanji_firstname date "
    "social_security_number road postal_code town phone1 phone2 infos photo rivo_patient_id\n"
    "   SELECT patient: -s lastname\n"
    "   GET patient: -g extnum\n"
    "   Enable base64 mode : -b64\n"
    "   Enable verbose mode: -v [OPTION]\n"
    "   Display data base informations: -i\n"
    "   Display help: -h\n";

// Fills the value slots of a counted command, e.g. Words(13) for an -a that is one value short.
std::vector<std::string> Words(size_t count, const std::string& word = "x") {
  return std::vector<std::string>(count, word);
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// E.g. CountError("GET", "-g extnum") gives "GET command args error. Usage is\n   -g extnum\n
// (-h option for full usage)\n".
std::string CountError(const std::string& name, const std::string& usage) {
  return name + " command args error. Usage is\n   " + usage + "\n   (-h option for full usage)\n";
}

// The table variable is checked before any command word, so even -h fails when it is missing.
TEST(CommandLine, WithoutTheTableVariableEvenHelpFails) {
  TabulixMachine machine;
  // As the expected text shows, passing false leaves HV_TABULIX out of the run.
  const RunResult run = machine.Run({"-h"}, false);
  EXPECT_EQ(run.out, "Tabulix dbf file not found. Verify the environment variable HV_TABULIX\n");
  EXPECT_EQ(run.code, 1);
}

// The counts are exact: -a takes 14 values, so 13 and 15 both fail, and -u and -a_with_id take 15,
// so 14 fails. -h ignores any words after it. -b64 alone names no command. -v prints its line
// first and leaves the exit code to the rest. The verbose count includes the program itself: -v -g
// M1 is "4 arguments", echoed from ARGV[1] on.
TEST(CommandLine, Cases) {
  TabulixMachine machine;  // no table: none of these opens it
  const struct {
    std::vector<std::string> args;
    std::string out;
    int code;
  } kCases[] = {
      {{}, kUnknownOption, 1},
      {{"-v"}, "Verbose mode enable.\nNo command specified\n", 0},
      {{"-h"}, kUsage, 0},
      {{"-h", "x", "y", "z"}, kUsage, 0},
      {{"-v", "-h"}, std::string("Verbose mode enable.\n") + kUsage, 0},
      {{"--a"}, kUnknownCommand, 1},
      {{"-A"}, kUnknownCommand, 1},
      {{"a"}, kUnknownCommand, 1},
      {{"-b64"}, kUnknownCommand, 1},
      {{"-v", "-b64"}, std::string("Verbose mode enable.\n") + kUnknownCommand, 1},
      {{"-b64", "-x"}, kUnknownCommand, 1},
      {Concat({"-a"}, Words(13)), CountError("ADD", kAddUsage), 1},
      {Concat({"-a"}, Words(15)), CountError("ADD", kAddUsage), 1},
      {Concat({"-v", "-a"}, Words(13)),
       "Verbose mode enable.\n" + CountError("ADD", kAddUsage), 1},
      {{"-g", "a", "b"}, CountError("GET", "-g extnum"), 1},
      {{"-g"}, CountError("GET", "-g extnum"), 1},
      {{"-d"}, CountError("DELETE", "-d extnum"), 1},
      {{"-s", "a", "b"}, CountError("SELECT", "-s lastname"), 1},
      {Concat({"-u"}, Words(14)),
       CountError("UPDATE",
                  "-u extnum lastname firstname kanji_lastname kanji_firstname date "
                  "social_security_number road postal_code town phone1 phone2 infos photo "
                  "rivo_patient_id"),
       1},
      {Concat({"-a_with_id"}, Words(14)),
       CountError("ADD",
                  "-a_with_id extnum lastname firstname kanji_lastname kanji_firstname date "
                  "social_security_number road postal_code town phone1 phone2 infos photo "
                  "rivo_patient_id"),
       1},
      // A counted command whose count is right opens the table: none here.
      {{"-g", "M0000001"}, "1\n", 1},
      {{"-v", "-g", "M1"}, "Verbose mode enable.\nGET command with 4 arguments:\n"
                           "ARGV[1] = -v\nARGV[2] = -g\nARGV[3] = M1\n1\n", 1},
  };
  // No case creates a table, so one machine serves them all and their order does not matter.
  for (const auto& c : kCases) {
    std::string joined;
    // Only labels a failing case; the trailing blank is harmless.
    for (const std::string& arg : c.args) joined += arg + " ";
    const RunResult run = machine.Run(c.args);
    EXPECT_EQ(run.out, c.out) << joined;
    EXPECT_EQ(run.code, c.code) << joined;
  }
}

TEST(CommandLine, InfoAndVerboseEcho) {
  TabulixMachine machine;
  machine.CreateTable();
  ASSERT_EQ(machine.Run(tabulix_test::AddArgs("Martin", "Anne", "19800101")).code, 0);
  // -i ignores the extra word and reports the table path and the record count left by the one add.
  const RunResult info = machine.Run({"-v", "-i", "extra"});
  // The table's path as the program joins it from its folder and name.
  EXPECT_EQ(info.out, "Verbose mode enable.\nTabulix dbf file use is " +
                          testing_support::WithSystemSeparators(machine.TablePath()) +
                          "\nDatabase contains 1 records.\n");
  EXPECT_EQ(info.code, 0);
}

// "S2o" is 18 bits, so two bytes, "Kj". Plain "-a" is also run through the decoder: '-' stops it
// at once, so the echo shows ARGV[3] as empty. -v, -b64 and -a plus fourteen values make seventeen
// words, and the program name makes the "18 arguments".
TEST(CommandLine, Base64ArgumentsAreDecodedAndEchoed) {
  TabulixMachine machine;
  machine.CreateTable();
  // "-a" in plain text, then fourteen encoded values: "Martin", "Anne",
  // a value of three characters (two bytes), the rest empty.
  std::vector<std::string> args = {"-v", "-b64", "-a", "TWFydGlu", "QW5uZQ==", "S2o",
                                   "",   "MTk4MDAxMDE="};
  // Five values above plus nine empty ones give the fourteen that -a needs.
  for (int i = 0; i < 9; ++i) args.push_back("");
  // More values than the fixed store of old took are decoded just the same.
  const RunResult run = machine.Run(args);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("ADD command with 18 arguments:\nARGV[1] = -v\nARGV[2] = -b64\n"
                         "ARGV[3] = \nARGV[4] = Martin\nARGV[5] = Anne\nARGV[6] = Kj\n"),
            std::string::npos)
      << run.out;
  const RunResult get = machine.Run({"-g", "M0000001"});
  ASSERT_EQ(tabulix_test::SplitRecords(get.out).size(), 1u);
  // Record fields run number, last name, first name, kanji last name, kanji first name, date; "Kj"
  // was the kanji last name.
  EXPECT_EQ(tabulix_test::SplitRecords(get.out)[0][3], "Kj");
  EXPECT_EQ(tabulix_test::SplitRecords(get.out)[0][5], "19800101");

  // -i ignores the words after it, so the forty copies of "TWFu" only test decoding a long
  // argument list.
  std::vector<std::string> many = {"-b64", "-i"};
  for (int i = 0; i < 40; ++i) many.push_back("TWFu");
  EXPECT_EQ(machine.Run(many).code, 0);
}

}  // namespace
