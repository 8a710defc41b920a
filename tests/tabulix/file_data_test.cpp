// The patient files FILEDATA.TXT: bytes, place, and the check at open.

#include <gtest/gtest.h>

#include <iostream>

#include <boost/filesystem.hpp>

#include "support/machine_registry_file.h"
#include "tabulix/support/folder_files.h"
#include "tabulix/support/special_entries.h"
#include "tabulix/support/tabulix_run.h"

namespace {

using tabulix_test::RunResult;
namespace fs = boost::filesystem;

std::vector<std::string> WithId(const std::string& number, const std::string& nom,
                                const std::string& prenom) {
  return {"-a_with_id", number, nom, prenom, "", "", "", "", "", "", "", "", "", "", "", ""};
}

class FileDataTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_.CreateTable(); }
  RunResult Run(const std::vector<std::string>& args) { return machine_.Run(args); }
  std::string File(const std::string& relative) { return machine_.Read("data/" + relative); }

  tabulix_test::TabulixMachine machine_;
};

TEST_F(FileDataTest, KeysInOrderOnlyWhenSet) {
  ASSERT_EQ(Run(WithId("E1", "", "Pre")).code, 0);
  EXPECT_EQ(File("E.KXM/E1/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=E1\r\nNOM=\r\nPRENOM=Pre\r\nEXTNUM=E1\r\n");

  ASSERT_EQ(Run({"-a", "Martin", "Anne", "", "", "19800101", "S1", "R1", "C1", "V1", "T1", "T2",
                 "a\r\nb", "1", "X9"})
                .out,
            "M0000001\n");
  EXPECT_EQ(File("M.KXM/M0000001/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=M0000001\r\nNOM=Martin\r\nPRENOM=Anne\r\nDATE=19800101\r\n"
            "SECU=S1\r\nRUE=R1\r\nCODE=C1\r\nVILLE=V1\r\nTEL1=T1\r\nTEL2=T2\r\n"
            "INFO=a\x11\x10"
            "b\r\nPHOTO=1\r\nEXTNUM=X9\r\n");
  // A line break in any other value would split its line: it is written as
  // a blank, while the table keeps the value.
  ASSERT_EQ(Run({"-u", "M0000001", "Mar\r\ntin", "A=B", "", "", "", "", "", "", "", "", "",
                 "\n\r", "", ""})
                .out,
            "0");
  EXPECT_EQ(File("M.KXM/M0000001/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=M0000001\r\nNOM=Mar  tin\r\nPRENOM=A=B\r\n"
            "INFO=\x10\x11\r\nEXTNUM=M0000001\r\n");
  const auto record = tabulix_test::SplitRecords(Run({"-g", "M0000001"}).out);
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0][1], "Mar\r\ntin");
}

TEST_F(FileDataTest, KanjiInTheAnsiCodePage) {
  testing_support::ScopedEnv acp("WINHOST_ACP", "932");
  ASSERT_EQ(Run({"-a", "Yamada", "Taro", "\xe5\xb1\xb1\xe7\x94\xb0", "\xe5\xa4\xaa\xe9\x83\x8e", "",
                 "", "", "", "", "", "", "", "", ""})
                .out,
            "Y0000001\n");
  EXPECT_EQ(File("Y.KXM/Y0000001/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=Y0000001\r\nNOM=Yamada\r\nPRENOM=Taro\r\n"
            "NOMKJ=\x8e\x52\x93\x63\r\nPRENOMKJ=\x91\xbe\x98\x59\r\nEXTNUM=Y0000001\r\n");
  // Printed back as UTF-8.
  const auto record = tabulix_test::SplitRecords(Run({"-g", "Y0000001"}).out);
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0][3], "\xe5\xb1\xb1\xe7\x94\xb0");
}

TEST_F(FileDataTest, BrackwellRootWhenItIsAString) {
  const std::string root = machine_.Path("patients");
  machine_.SetRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PELLAM]\r\n\"Brackwell\"=" +
                       testing_support::RegistryString(root) + "\r\n");
  ASSERT_EQ(Run(WithId("B7", "Brun", "")).code, 0);
  EXPECT_EQ(machine_.Read("patients/B7/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=B7\r\nNOM=Brun\r\nPRENOM=\r\nEXTNUM=B7\r\n");
  EXPECT_FALSE(machine_.Exists("data/B.KXM"));

  // An expandable string is not taken: the per-letter folder is used.
  std::string hex;
  for (char c : root + std::string(1, '\0')) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "%02x,00,", static_cast<unsigned char>(c));
    hex += byte;
  }
  hex.pop_back();
  machine_.SetRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PELLAM]\r\n\"Brackwell\"=hex(2):" +
                       hex + "\r\n");
  ASSERT_EQ(Run(WithId("C7", "Cruz", "")).code, 0);
  EXPECT_TRUE(machine_.Exists("data/C.KXM/C7/FILEDATA.TXT"));
  EXPECT_FALSE(machine_.Exists("patients/C7"));
}

TEST_F(FileDataTest, OnlyTheLastLevelOfTheRootIsCreated) {
  machine_.SetRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PELLAM]\r\n\"Brackwell\"=" +
                       testing_support::RegistryString(machine_.Path("missing/patients")) + "\r\n");
  const RunResult run = Run(WithId("B7", "Brun", ""));
  EXPECT_EQ(run.out, "B7\n");  // the add stands without its file
  EXPECT_EQ(run.code, 0);
  EXPECT_FALSE(machine_.Exists("missing"));
}

TEST_F(FileDataTest, FoldersAndFileAreFoundInAnyLetterCase) {
  testing_support::WriteFile(machine_.dir().path() / "data/m.kxm/m0000001/filedata.txt", "old");
  ASSERT_EQ(Run(WithId("M0000001", "Moreau", "")).code, 0);
  EXPECT_EQ(File("m.kxm/m0000001/filedata.txt"),
            "[Patient file]\r\nNUMERO=M0000001\r\nNOM=Moreau\r\nPRENOM=\r\nEXTNUM=M0000001\r\n");
  EXPECT_FALSE(machine_.Exists("data/M.KXM"));
  EXPECT_FALSE(machine_.Exists("data/m.kxm/M0000001"));
  EXPECT_EQ(std::distance(fs::directory_iterator(machine_.dir().path() / "data/m.kxm/m0000001"),
                          fs::directory_iterator()),
            1);
}

TEST_F(FileDataTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  // A FILEDATA.TXT that cannot be replaced (here a folder): the add stands,
  // what was there stays, and no temporary file is left behind.
  const fs::path folder = machine_.dir().path() / "data/M.KXM/M0000001";
  testing_support::WriteFile(folder / "FILEDATA.TXT" / "keep", "x");
  ASSERT_EQ(Run(WithId("M0000001", "Moreau", "")).out, "M0000001\n");
  EXPECT_EQ(machine_.Read("data/M.KXM/M0000001/FILEDATA.TXT/keep"), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A letter or patient folder that is a link: one that leads outside the
// folder the patient files belong in (the table's folder, or the
// "Brackwell" folder however it is reached) is written through by no
// command; the row changes all the same, as when a patient file cannot be
// written, and a delete moves nothing out of a letter folder outside.
TEST(FileDataLinks, NothingIsWrittenThroughAFolderLeadingOutside) {
  const struct {
    const char* label;
    bool brackwell;      // the patients' files go to "patients"
    const char* moved;   // made a link to `to`
    const char* to;
    bool written;        // -u writes the file through the link
    int delete_code;
  } cases[] = {
      {"a letter folder outside", false, "data/M.KXM", "outside/M.KXM", false, 1},
      {"a patient folder outside", false, "data/M.KXM/M0000001", "outside/M0000001", false, 0},
      {"a patient folder inside", false, "data/M.KXM/M0000001", "data/moved/M0000001", true, 0},
      {"a patient folder outside the Brackwell folder", true, "patients/M0000001", "outside/M0000001", false, 0},
      {"a Brackwell folder reached through a link", true, "patients", "outside/patients", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tabulix_test::TabulixMachine machine;
    machine.CreateTable();
    if (c.brackwell) {
      machine.SetRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PELLAM]\r\n\"Brackwell\"=" +
                          testing_support::RegistryString(machine.Path("patients")) + "\r\n");
    }
    ASSERT_EQ(machine.Run(WithId("M0000001", "Martin", "")).code, 0);
    fs::create_directories(machine.Path("outside"));
    fs::create_directories(fs::path(machine.Path(c.to)).parent_path());
    fs::rename(machine.Path(c.moved), machine.Path(c.to));
    if (!tabulix_test::MakeLink(machine.Path(c.to), machine.Path(c.moved))) {
      std::cout << "not made on this system: " << c.label << std::endl;
      continue;
    }
    const auto outside = tabulix_test::TreeListing(machine.Path("outside"));
    const RunResult update = machine.Run({"-u", "M0000001", "Moreau", "", "", "", "", "", "", "", "", "", "",
                                          "", "", ""});
    EXPECT_EQ(update.out, "0");
    EXPECT_EQ(update.code, 0);
    EXPECT_EQ(tabulix_test::SplitRecords(machine.Run({"-g", "M0000001"}).out).at(0).at(1), "Moreau");
    if (c.written) {
      EXPECT_EQ(update.err, "");
      EXPECT_NE(machine.Read(std::string(c.moved) + (c.brackwell ? "/M0000001" : "") + "/FILEDATA.TXT")
                    .find("NOM=Moreau"),
                std::string::npos);
      continue;
    }
    EXPECT_NE(update.err.find("the patient file of M0000001 was not written: cannot use "), std::string::npos)
        << update.err;
    EXPECT_NE(update.err.find(": it leads outside "), std::string::npos) << update.err;
    const RunResult removal = machine.Run({"-d", "M0000001"});
    EXPECT_EQ(removal.code, c.delete_code) << removal.err;
    EXPECT_EQ(tabulix_test::TreeListing(machine.Path("outside")), outside);
  }
}

class OpenCheckTest : public FileDataTest {
 protected:
  void SetUp() override {
    FileDataTest::SetUp();
    ASSERT_EQ(Run(WithId("A1", "Alpha", "")).code, 0);
    ASSERT_EQ(Run(WithId("B1", "Beta", "")).code, 0);
    ASSERT_EQ(Run(WithId("C1", "Gamma", "")).code, 0);
    fs::remove_all(machine_.dir().path() / "data/B.KXM");
  }
};

TEST_F(OpenCheckTest, FirstFilePresentWritesNothing) {
  ASSERT_EQ(Run({"-i"}).code, 0);
  EXPECT_FALSE(machine_.Exists("data/B.KXM"));
}

TEST_F(OpenCheckTest, FirstFileMissingWritesThemAll) {
  testing_support::WriteFile(machine_.dir().path() / "data/C.KXM/C1/FILEDATA.TXT", "stale");
  fs::remove_all(machine_.dir().path() / "data/A.KXM");
  ASSERT_EQ(Run({"-g", "A1"}).code, 0);
  EXPECT_TRUE(machine_.Exists("data/A.KXM/A1/FILEDATA.TXT"));
  EXPECT_TRUE(machine_.Exists("data/B.KXM/B1/FILEDATA.TXT"));
  // Read back from the table: an empty DATE is its eight blanks.
  EXPECT_EQ(File("C.KXM/C1/FILEDATA.TXT"),
            "[Patient file]\r\nNUMERO=C1\r\nNOM=Gamma\r\nPRENOM=\r\nDATE=        \r\n"
            "EXTNUM=C1\r\n");
}

// The first patient's file is written only once all the others are: a
// run that stops before leaves it missing, and the next open writes them
// all again.
TEST_F(OpenCheckTest, TheFirstFileWaitsForAllTheOthers) {
  fs::remove_all(machine_.dir().path() / "data/A.KXM");
  const fs::path blocked = machine_.dir().path() / "data/C.KXM/C1/FILEDATA.TXT";
  fs::remove(blocked);
  testing_support::WriteFile(blocked / "keep", "x");
  ASSERT_EQ(Run({"-i"}).code, 0);
  EXPECT_FALSE(machine_.Exists("data/A.KXM/A1/FILEDATA.TXT"));
  fs::remove_all(blocked);
  ASSERT_EQ(Run({"-i"}).code, 0);
  EXPECT_TRUE(machine_.Exists("data/A.KXM/A1/FILEDATA.TXT"));
  EXPECT_TRUE(machine_.Exists("data/B.KXM/B1/FILEDATA.TXT"));
  EXPECT_TRUE(machine_.Exists("data/C.KXM/C1/FILEDATA.TXT"));
}

// The check writes into the patient folders that are there, whatever their
// letter case, and leaves no temporary file.
TEST_F(OpenCheckTest, TheCheckWritesIntoFoldersOfAnyLetterCase) {
  fs::remove_all(machine_.dir().path() / "data/A.KXM");
  fs::remove_all(machine_.dir().path() / "data/C.KXM");
  testing_support::WriteFile(machine_.dir().path() / "data/C.KXM/c1/filedata.txt", "stale");
  ASSERT_EQ(Run({"-i"}).code, 0);
  EXPECT_FALSE(machine_.Exists("data/C.KXM/C1"));
  EXPECT_EQ(File("C.KXM/c1/filedata.txt"),
            "[Patient file]\r\nNUMERO=C1\r\nNOM=Gamma\r\nPRENOM=\r\nDATE=        \r\n"
            "EXTNUM=C1\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(machine_.dir().path() / "data/C.KXM/c1"),
                          fs::directory_iterator()),
            1);
}

TEST_F(OpenCheckTest, KelvaseTurnsTheCheckOff) {
  machine_.SetRegistry("[HKEY_USERS\\.DEFAULT\\Software\\PELLAM\\PQ\\Version]\r\n"
                       "\"Kelvase\"=dword:00000001\r\n");
  fs::remove_all(machine_.dir().path() / "data/A.KXM");
  ASSERT_EQ(Run({"-i"}).code, 0);
  EXPECT_FALSE(machine_.Exists("data/A.KXM"));
  EXPECT_FALSE(machine_.Exists("data/B.KXM"));
}

TEST_F(OpenCheckTest, TheCheckLooksUnderTheBrackwellRoot) {
  const std::string root = machine_.Path("patients");
  machine_.SetRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PELLAM]\r\n\"Brackwell\"=" +
                       testing_support::RegistryString(root) + "\r\n");
  ASSERT_EQ(Run({"-i"}).code, 0);  // first file missing there: all written
  EXPECT_TRUE(machine_.Exists("patients/A1/FILEDATA.TXT"));
  EXPECT_TRUE(machine_.Exists("patients/B1/FILEDATA.TXT"));
  fs::remove_all(machine_.dir().path() / "patients/B1");
  ASSERT_EQ(Run({"-i"}).code, 0);  // found where it is written: nothing rewritten
  EXPECT_FALSE(machine_.Exists("patients/B1"));
}

}  // namespace
