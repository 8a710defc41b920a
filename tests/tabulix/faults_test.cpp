// Unsafe input and damaged data: what the tool refuses, and what it does
// instead of the harm such input could do.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <boost/filesystem.hpp>

#include "platform/c4/c4dll.h"
#include "tabulix/support/tabulix_run.h"

namespace {

using tabulix_test::AddArgs;
using tabulix_test::RunResult;
using tabulix_test::SplitRecords;
namespace fs = boost::filesystem;

std::vector<std::string> WithId(const std::string& number, const std::string& nom,
                                const std::string& date = "", const std::string& infos = "") {
  return {"-a_with_id", number, nom, "P", "", "", date, "", "", "", "", "", "", infos, "", ""};
}

std::vector<std::string> Update(const std::string& number, const std::string& nom,
                                const std::string& date = "") {
  return {"-u", number, nom, "P", "", "", date, "", "", "", "", "", "", "", "", ""};
}

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_.CreateTable(); }
  RunResult Run(const std::vector<std::string>& args) { return machine_.Run(args); }

  // Appends rows as other software would, bypassing the tool's checks.
  void AppendRaw(const std::vector<std::string>& numbers) {
    CODE4 code;
    code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
    code.errOff = 1;
    DATA4* data = d4open(&code, machine_.TablePath().c_str());
    ASSERT_NE(data, nullptr) << error4text(&code);
    int i = 0;
    for (const std::string& number : numbers) {
      d4appendStart(data, 0);
      d4blank(data);
      f4memoAssignN(d4fieldJ(data, 1), number.data(), static_cast<unsigned>(number.size()));
      const std::string nom = "Raw" + std::to_string(i++);
      f4memoAssignN(d4fieldJ(data, 2), nom.data(), static_cast<unsigned>(nom.size()));
      f4memoAssignN(d4fieldJ(data, 15), nom.data(), static_cast<unsigned>(nom.size()));
      ASSERT_EQ(d4append(data), 0);
    }
    ASSERT_EQ(d4close(data), 0);
    code4initUndo(&code);
  }

  void ExpectRefused(const std::vector<std::string>& args, const std::string& out) {
    const auto before = tabulix_test::TableNumbers(machine_.TablePath());
    const RunResult run = Run(args);
    EXPECT_EQ(run.out, out) << args[0] << " " << args[1];
    EXPECT_EQ(run.code, 1) << args[0] << " " << args[1];
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(tabulix_test::TableNumbers(machine_.TablePath()), before);
  }

  tabulix_test::TabulixMachine machine_;
};

TEST_F(FaultsTest, NumbersThatCannotNameAFolderAreRefused) {
  ASSERT_EQ(Run(WithId("M0000001", "Martin")).code, 0);
  for (const char* number : {"../x", "..", "CON", "lpt1", "M 1", "", "   ", "a/b", "M00000012",
                             "M0000001\\", "\xc3\xa9"}) {
    ExpectRefused(WithId(number, "Other"), "1\n");
    ExpectRefused(Update(number, "Other"), "1");
    ExpectRefused({"-d", number}, "1");
  }
  // -g builds no path: it looks the text up and finds nothing.
  const RunResult get = Run({"-g", "../x"});
  EXPECT_EQ(get.out, "");
  EXPECT_EQ(get.code, 1);
  EXPECT_FALSE(machine_.Exists("x"));
}

TEST_F(FaultsTest, StoredRowsWithUnsafeNumbersBuildNoPath) {
  AppendRaw({"../evil", "CON"});
  ASSERT_EQ(Run(WithId("A1", "Alpha")).code, 0);
  fs::remove_all(machine_.dir().path() / "data/A.KXM");
  // The check at open passes over the unsafe rows: A1 is the first patient.
  ASSERT_EQ(Run({"-i"}).code, 0);
  EXPECT_TRUE(machine_.Exists("data/A.KXM/A1/FILEDATA.TXT"));
  EXPECT_FALSE(machine_.Exists("evil"));
  EXPECT_FALSE(machine_.Exists("data/evil"));
  EXPECT_FALSE(machine_.Exists("data/..KXM"));
  EXPECT_FALSE(machine_.Exists("data/C.KXM"));
  // -g still shows such a row; nothing is written for it.
  const auto records = SplitRecords(Run({"-g", "../evil"}).out);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][1], "Raw0");
}

TEST_F(FaultsTest, UpdateAndDeleteNeedTheWholeNumberOfOnePatient) {
  ASSERT_EQ(Run(WithId("M0000001", "Martin")).code, 0);
  AppendRaw({"XA000001", "XA000001"});
  for (const char* number : {"M", "M000000", "XA000001"}) {
    const auto before = tabulix_test::TableNumbers(machine_.TablePath());
    RunResult run = Run(Update(number, "Changed"));
    EXPECT_EQ(run.out, "1") << number;
    EXPECT_EQ(run.code, 1);
    run = Run({"-d", number});
    EXPECT_EQ(run.out, "1") << number;
    EXPECT_EQ(tabulix_test::TableNumbers(machine_.TablePath()), before);
  }
  EXPECT_EQ(SplitRecords(Run({"-g", "M0000001"}).out)[0][1], "Martin");
  // Trailing blanks do not count; NUMERO stays the patient's own.
  EXPECT_EQ(Run(Update("M0000001  ", "Changed")).out, "0");
  EXPECT_EQ(SplitRecords(Run({"-g", "M0000001"}).out)[0][0], "M0000001");
  EXPECT_EQ(SplitRecords(Run({"-g", "M0000001"}).out)[0][1], "Changed");
  // -g keeps its look-up by the beginning of the number.
  EXPECT_EQ(SplitRecords(Run({"-g", "M00"}).out)[0][0], "M0000001");
}

TEST_F(FaultsTest, NumbersOfOtherSoftwareAreFoundByAScan) {
  ASSERT_EQ(Run(WithId("MA000001", "Martin")).out, "MA000001\n");
  EXPECT_EQ(SplitRecords(Run({"-g", "MA000001"}).out).size(), 1u);
  const RunResult again = Run(WithId("ma000001", "Other"));
  EXPECT_EQ(again.out, "2\n");
  EXPECT_EQ(again.code, 2);
  EXPECT_EQ(Run(Update("MA000001", "Moreau")).out, "0");
  EXPECT_EQ(SplitRecords(Run({"-g", "MA000001"}).out)[0][1], "Moreau");
  EXPECT_EQ(Run({"-d", "MA000001"}).out, "0");
  EXPECT_EQ(Run({"-g", "MA000001"}).out, "");
}

TEST_F(FaultsTest, DatesMustBeRealCalendarDates) {
  ASSERT_EQ(Run(WithId("M1", "Martin", "19800101")).code, 0);
  for (const char* date : {"19801301", "19800230", "13991231", "1980011", "24/12/31", "abcdefgh"}) {
    std::vector<std::string> add = AddArgs("Petit", "Jean", date);
    ExpectRefused(add, "1\n");
    ExpectRefused(WithId("P1", "Petit", date), "1\n");
    ExpectRefused(Update("M1", "Martin", date), "1");
  }
  EXPECT_EQ(SplitRecords(Run({"-g", "M1"}).out)[0][5], "19800101");
  // Blanks count as no date.
  EXPECT_EQ(Run(AddArgs("Petit", "Jean", "   ")).out, "P0000001\n");
}

TEST_F(FaultsTest, TheRecordSeparatorIsRefusedInEveryArgument) {
  ExpectRefused(AddArgs("Pe\x1Etit", "Jean", ""), "1\n");
  ExpectRefused(AddArgs("Petit", "Jean", "", "", "a\x1E"), "1\n");
  ExpectRefused({"-g", "M\x1E"}, "");
  ExpectRefused({"-s", "\x1E"}, "");
  // In base64 form too: "TR4=" is "M" and the separator.
  ExpectRefused({"-b64", "-g", "TR4="}, "");
}

// A plain argument is UTF-8 that the ANSI code page must hold whole; what
// it cannot hold is refused, not stored as '?'. Base64 arguments are the
// stored bytes already.
TEST_F(FaultsTest, PlainArgumentsTheCodePageCannotHoldAreRefused) {
  testing_support::ScopedEnv western("WINHOST_ACP", "1252");
  ExpectRefused(AddArgs("\xE6\x97\xA5\xE6\x9C\xAC", "Jean", ""), "1\n");  // 日本
  ExpectRefused(AddArgs("Petit", "\xFF", ""), "1\n");                           // no UTF-8
  ExpectRefused({"-s", "Caf\xC3"}, "");
  EXPECT_NE(Run({"-g", "\xE6\x97\xA5"}).err.find("argument 2"), std::string::npos);
  EXPECT_EQ(Run({"-b64", "-s", "/w=="}).code, 0);  // the byte 0xFF
  EXPECT_EQ(Run(AddArgs("Caf\xC3\xA9", "Jean", "")).out, "C0000001\n");
  testing_support::ScopedEnv japanese("WINHOST_ACP", "932");
  EXPECT_EQ(Run(AddArgs("\xE6\x97\xA5\xE6\x9C\xAC", "Jean", "")).code, 0);
}

TEST_F(FaultsTest, LongValuesNeedNoFixedBuffers) {
  const std::string comment(5000, 'c');
  ASSERT_EQ(Run(WithId("M1", "Martin", "", comment + "\r\n" + comment)).code, 0);
  EXPECT_EQ(machine_.Read("data/M.KXM/M1/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=M1\r\nNOM=Martin\r\nPRENOM=P\r\nINFO=" + comment +
                "\x11\x10" + comment + "\r\nEXTNUM=M1\r\n");
  EXPECT_EQ(SplitRecords(Run({"-g", "M1"}).out)[0][12], comment + "\r\n" + comment);
  // A table in a deep folder.
  std::string deep = "data";
  for (int i = 0; i < 30; ++i) deep += "/folder-with-a-long-name-" + std::to_string(i);
  fs::create_directories(machine_.dir().path() / deep);
  fs::copy_file(machine_.TablePath(), machine_.Path(deep + "/PATIENTS.DBF"));
  fs::copy_file(machine_.Path("data/PATIENTS.CDX"), machine_.Path(deep + "/PATIENTS.CDX"));
  fs::copy_file(machine_.Path("data/PATIENTS.FPT"), machine_.Path(deep + "/PATIENTS.FPT"));
  testing_support::ScopedEnv table("HV_TABULIX", machine_.Path(deep + "/PATIENTS.DBF"));
  EXPECT_EQ(SplitRecords(Run({"-g", "M1"}).out).size(), 1u);
}

TEST_F(FaultsTest, ACommentCutShortInTheMemoFile) {
  ASSERT_EQ(Run(WithId("A1", "Alpha", "", "first comment")).code, 0);
  ASSERT_EQ(Run(WithId("B1", "Beta", "", std::string(600, 'b'))).code, 0);
  fs::remove_all(machine_.dir().path() / "data/A.KXM");
  fs::remove_all(machine_.dir().path() / "data/B.KXM");
  // The memo file loses its last blocks: B1's comment is cut short.
  const std::string memo = machine_.Path("data/PATIENTS.FPT");
  fs::resize_file(memo, fs::file_size(memo) - 300);

  RunResult run = Run({"-g", "B1"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("B1"), std::string::npos) << run.err;
  run = Run({"-s", ""});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(SplitRecords(run.out).size(), 1u);  // A1 before it
  // The open-time check wrote A1's file and skipped B1's.
  EXPECT_TRUE(machine_.Exists("data/A.KXM/A1/FILEDATA.TXT"));
  EXPECT_FALSE(machine_.Exists("data/B.KXM/B1/FILEDATA.TXT"));
  // Update and delete go on.
  EXPECT_EQ(Run(Update("B1", "Beta")).out, "0");
  EXPECT_EQ(SplitRecords(Run({"-g", "B1"}).out)[0][12], "");
  EXPECT_EQ(Run({"-d", "B1"}).out, "0");
}

TEST_F(FaultsTest, EveryAddChecksDuplicatesWithoutANumber) {
  // The check at open loads the first patient; an add must not take that
  // patient's number for its own and miss the duplicate.
  ASSERT_EQ(Run(AddArgs("Martin", "Anne", "19800101")).out, "M0000001\n");
  fs::remove_all(machine_.dir().path() / "data/M.KXM");
  EXPECT_EQ(Run(AddArgs("Martin", "Anne", "19800101")).out, "2\n");
  const std::vector<std::string> with_id = {"-a_with_id", "Q5", "Martin", "Anne", "", "",
                                            "19800101", "", "", "", "", "", "", "", "", ""};
  EXPECT_EQ(Run(with_id).out, "2\n");
}

TEST_F(FaultsTest, DeleteSendsThePatientFolderToTheTrash) {
  ASSERT_EQ(Run(WithId("M0000001", "Martin")).code, 0);
  testing_support::WriteFile(machine_.dir().path() / "data/M.KXM/M0000001/photo.jpg", "jpg");
  ASSERT_EQ(Run({"-d", "M0000001"}).out, "0");
  EXPECT_FALSE(machine_.Exists("data/M.KXM/M0000001"));
  EXPECT_TRUE(machine_.Exists("data/M.KXM"));
  EXPECT_EQ(machine_.Read("home/Trash/files/M0000001/photo.jpg"), "jpg");
  const std::string info = machine_.Read("home/Trash/info/M0000001.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + machine_.Path("data/M.KXM/M0000001") +
                           "\nDeletionDate=",
                       0),
            0u)
      << info;
  // A second patient folder of the same name gets a name of its own.
  ASSERT_EQ(Run(WithId("M0000001", "Martin")).code, 0);
  ASSERT_EQ(Run({"-d", "M0000001"}).out, "0");
  EXPECT_TRUE(machine_.Exists("home/Trash/files/M0000001.2/FILEDATA.TXT"));
}

}  // namespace

namespace {

TEST_F(FaultsTest, AnAddWhoseWriteFailsIsAFailedAdd) {
  ASSERT_EQ(Run(WithId("A1", "Alpha", "", "a comment")).code, 0);
  const auto before = tabulix_test::TableNumbers(machine_.TablePath());
  const std::string table_bytes = machine_.Read("data/PATIENTS.DBF");
  // No file may grow past 200 bytes (the output fits): the table's files
  // cannot take the new row.
  const RunResult run = machine_.RunWithFileSizeLimit(AddArgs("Martin", "Anne", ""), 200);
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("ERROR : File not created\ntabulix: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(std::strerror(EFBIG)), std::string::npos) << run.err;
  EXPECT_FALSE(machine_.Exists("data/M.KXM"));
  EXPECT_EQ(tabulix_test::TableNumbers(machine_.TablePath()), before);
  EXPECT_EQ(machine_.Read("data/PATIENTS.DBF"), table_bytes);

  // An update and a delete that cannot be written fail and change nothing.
  RunResult failed = machine_.RunWithFileSizeLimit(Update("A1", "Changed"), 200);
  EXPECT_EQ(failed.out, "1");
  EXPECT_NE(failed.err.find("ERROR : File not modified\ntabulix: "), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find(std::strerror(EFBIG)), std::string::npos) << failed.err;
  failed = machine_.RunWithFileSizeLimit({"-d", "A1"}, 200);
  EXPECT_EQ(failed.out, "1");
  EXPECT_NE(failed.err.find("ERROR : File not deleted\ntabulix: "), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find(std::strerror(EFBIG)), std::string::npos) << failed.err;
  EXPECT_EQ(machine_.Read("data/PATIENTS.DBF"), table_bytes);
  EXPECT_EQ(SplitRecords(Run({"-g", "A1"}).out)[0][1], "Alpha");
  EXPECT_TRUE(machine_.Exists("data/A.KXM/A1/FILEDATA.TXT"));
}

}  // namespace
