// Opening the table: the files it needs, the layouts it accepts or
// converts, and the codes printed when it cannot be opened.

#include <gtest/gtest.h>

#include <iostream>

#include <boost/filesystem.hpp>

#include "kestrel/support/unprivileged.h"
#include "platform/c4/c4dll.h"
#include "tabulix/patient_layout.h"
#include "tabulix/support/folder_files.h"
#include "tabulix/support/other_xbase_programs.h"
#include "tabulix/support/tabulix_run.h"

namespace {

using tabulix_test::RunResult;
namespace fs = boost::filesystem;

const TAG4INFO kMiddleTags[] = {
    {"CRITERE_NOM", "NOM+PRENOM", ".NOT. DELETED()", 0, 0},
    {"CRITERE_NUMERO", "NUMERO", ".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

// A table of the given layout with rows of NUMERO and NOM; `deleted` rows
// are marked deleted.
void MakeTable(const std::string& path, const FIELD4INFO* fields, const TAG4INFO* tags,
               const std::vector<std::pair<std::string, std::string>>& rows, size_t deleted = 0) {
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  DATA4* data = d4create(&code, path.c_str(), fields, tags);
  ASSERT_NE(data, nullptr) << error4text(&code);
  for (size_t i = 0; i < rows.size(); ++i) {
    d4appendStart(data, 0);
    d4recall(data);
    d4blank(data);
    f4memoAssignN(d4fieldJ(data, 1), rows[i].first.data(), rows[i].first.size());
    f4memoAssignN(d4fieldJ(data, 2), rows[i].second.data(), rows[i].second.size());
    ASSERT_EQ(d4append(data), 0);
    if (i < deleted) {
      d4delete(data);
      d4flush(data);
    }
  }
  ASSERT_EQ(d4close(data), 0);
  code4initUndo(&code);
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (fs::is_regular_file(entry.path())) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Gives a file a name that differs in letter case only, in two steps: a
// case-blind file system may keep the old spelling of a single rename.
void RenameToCase(const fs::path& from, const fs::path& to) {
  const fs::path between = from.parent_path() / (from.filename().string() + ".case");
  fs::rename(from, between);
  fs::rename(between, to);
}

class OpenTest : public ::testing::Test {
 protected:
  fs::path Data() const { return machine_.dir().path() / "data"; }
  tabulix_test::TabulixMachine machine_;
};

TEST_F(OpenTest, MissingFilesPrintOne) {
  RunResult run = machine_.Run({"-i"});
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.code, 1);
  machine_.CreateTable();
  fs::remove(Data() / "PATIENTS.CDX");
  run = machine_.Run({"-s", ""});
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(run.err.empty());
}

TEST_F(OpenTest, NoProductionIndexPrintsThree) {
  // The data file announces no index; an index file of that name beside it
  // is not its production index.
  MakeTable(machine_.TablePath(), tabulix::kCurrentLayoutFields, nullptr, {{"M1", "Martin"}});
  testing_support::WriteFile(Data() / "PATIENTS.CDX", std::string(1024, '\0'));
  const RunResult run = machine_.Run({"-g", "M1"});
  EXPECT_EQ(run.out, "3\n");
  EXPECT_EQ(run.code, 3);
}

// An index file that is there but cannot serve as the table's index
// answers as a missing index does, and says it is damaged.
TEST_F(OpenTest, ADamagedIndexPrintsThreeAndSaysSo) {
  machine_.CreateTable();
  fs::resize_file(Data() / "PATIENTS.CDX", 100);
  RunResult run = machine_.Run({"-g", "M1"});
  EXPECT_EQ(run.out, "3\n");
  EXPECT_EQ(run.code, 3);
  EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;

  const FIELD4INFO fields[] = {{"CODE", 'C', 5, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const TAG4INFO tags[] = {{"BY_CODE", "CODE", "", 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  MakeTable(machine_.Path("data/OTHER.DBF"), fields, tags, {});
  fs::copy_file(Data() / "OTHER.CDX", Data() / "PATIENTS.CDX", fs::copy_option::overwrite_if_exists);
  run = machine_.Run({"-s", ""});
  EXPECT_EQ(run.out, "3\n");
  EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
}

// A backslash separates folders in "HV_TABULIX" as "/" does.
TEST_F(OpenTest, ABackslashSeparatesTheTableFolder) {
  machine_.CreateTable();
  machine_.SetTableVariable(machine_.DataFolder() + "\\PATIENTS.DBF");
  EXPECT_EQ(machine_.Run(tabulix_test::AddArgs("Martin", "Anne", "")).out, "M0000001\n");
  EXPECT_TRUE(machine_.Exists("data/M.KXM/M0000001/FILEDATA.TXT"));
  EXPECT_EQ(tabulix_test::TableNumbers(machine_.TablePath()), std::vector<std::string>{"M0000001"});
}

TEST_F(OpenTest, AnUnknownLayoutIsNotOpened) {
  const FIELD4INFO fields[] = {{"NUMERO", 'C', 8, 0, 0}, {"NOM", 'C', 41, 0, 0},
                               {"PRENOM", 'C', 30, 0, 0}, {nullptr, 0, 0, 0, 0}};
  MakeTable(machine_.TablePath(), fields, kMiddleTags, {{"M1", "Martin"}});
  const auto before = FolderNames(Data());
  const RunResult run = machine_.Run({"-g", "M1"});
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(FolderNames(Data()), before);
}

TEST_F(OpenTest, TheNamesOnDiskAreKept) {
  machine_.CreateTable();
  RenameToCase(Data() / "PATIENTS.CDX", Data() / "PATIENTS.cdx");
  RenameToCase(Data() / "PATIENTS.FPT", Data() / "PATIENTS.fpt");
  ASSERT_EQ(machine_.Run(tabulix_test::AddArgs("Martin", "Anne", "", "", "comment")).out,
            "M0000001\n");
  EXPECT_EQ(machine_.Run({"-s", "Martin"}).code, 0);
  EXPECT_EQ(FolderNames(Data()),
            (std::vector<std::string>{"PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"}));
  EXPECT_EQ(tabulix_test::SplitRecords(machine_.Run({"-g", "M0000001"}).out)[0][12], "comment");
}

TEST_F(OpenTest, AMiddleLayoutTableIsConvertedUnderItsOwnNames) {
  MakeTable(machine_.TablePath(), tabulix::kMiddleLayoutFields, kMiddleTags,
            {{"A0000001", "Gone"}, {"M0000001", "Martin"}, {"B0000002", "Bernard"}}, 1);
  RenameToCase(Data() / "PATIENTS.CDX", Data() / "PATIENTS.cdx");
  RenameToCase(Data() / "PATIENTS.FPT", Data() / "PATIENTS.fpt");
  ASSERT_EQ(tabulix_test::TableNumbers(machine_.TablePath()),
            (std::vector<std::string>{"*A0000001", "M0000001", "B0000002"}));
  const RunResult run = machine_.Run({"-s", ""});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(tabulix_test::TableNumbers(machine_.TablePath()),
            (std::vector<std::string>{"M0000001", "B0000002"}));
  EXPECT_EQ(run.err, "");
  const auto records = tabulix_test::SplitRecords(run.out);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0][0], "M0000001");
  EXPECT_EQ(records[0][14], "M0000001");  // EXTNUM follows the old NUMERO
  EXPECT_EQ(records[1][1], "Bernard");
  EXPECT_EQ(FolderNames(Data()),
            (std::vector<std::string>{"PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"}));
  // The converted table takes new patients.
  EXPECT_EQ(machine_.Run(tabulix_test::AddArgs("Martin", "Paul", "")).out, "M0000002\n");
}

// A user who may read the table but not write it. A reader that finds the
// patient files missing leaves them to a user who may, and says nothing:
// its own command needs no write. A command that must change the table
// (its own change, one a run cut short, a conversion) says why it cannot.
TEST(OpenReadOnly, OnlyWhatMustChangeTheTableFails) {
  const struct {
    const char* label;
    const char* record;  // a progress record left beside the table
    const char* older;   // the table is of this older layout ("" current)
    std::vector<std::string> command;
    int code;
    const char* says;  // what standard error says; "" nothing
  } cases[] = {
      {"-i", "", "", {"-i"}, 0, ""},
      {"-g", "", "", {"-g", "M0000001"}, 0, ""},
      {"-s", "", "", {"-s", ""}, 0, ""},
      {"-d", "", "", {"-d", "M0000001"}, 1, "tabulix: the table cannot be opened: "},
      {"a change cut short", "kind=write\nstage=update\nnumber=M0000001\n", "", {"-i"}, 1,
       "tabulix: the table cannot be opened to finish a change"},
      {"an older layout", "", "middle", {"-i"}, 1, "tabulix: cannot open "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tabulix_test::TabulixMachine machine;
    if (*c.older != '\0') {
      const std::string why = tabulix_test::PutOldTable(c.older, machine.TablePath(), machine.Path("data/PATIENTS.CDX"),
                                                        machine.Path("data/PATIENTS.FPT"));
      if (!why.empty()) {
        std::cout << "skipped: " << why << std::endl;
        continue;
      }
    } else {
      machine.CreateTable();
      ASSERT_EQ(machine.Run(tabulix_test::AddArgs("Martin", "Anne", "")).code, 0);
      fs::remove_all(machine.Path("data/M.KXM"));
    }
    if (*c.record != '\0') {
      testing_support::WriteFile(machine.Path("data/TABULIX.JOURNAL"),
                                 std::string("tabulix progress record 2\n") + c.record + "end\n");
    }
    const auto before = tabulix_test::TreeListing(machine.DataFolder());
    const char* const table_files[] = {"data/PATIENTS.DBF", "data/PATIENTS.CDX", "data/PATIENTS.FPT"};
    const fs::perms writable = fs::owner_write | fs::group_write | fs::others_write;
    RunResult run;
    {
      testing_support::ScopedUnprivileged nobody(machine.dir().path(), TABULIX_PATH);
      if (!nobody.ready()) GTEST_SKIP() << nobody.unreachable();
      for (const char* file : table_files) fs::permissions(machine.Path(file), fs::remove_perms | writable);
      run = machine.RunProgram(nobody.program(), c.command);
      for (const char* file : table_files) fs::permissions(machine.Path(file), fs::add_perms | fs::owner_write);
    }
    EXPECT_EQ(run.code, c.code) << run.err;
    if (*c.says == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(tabulix_test::TreeListing(machine.DataFolder()), before);
  }
}

}  // namespace
