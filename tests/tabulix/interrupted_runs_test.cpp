// Runs cut short, by the test build of the tool, at each rename, exchange,
// removal and sync of a write or of a layout conversion, then the next
// command: the table is whole as independent readers see it, and nothing
// of the cut run is left. Commands started together on a table of an
// older layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <boost/filesystem.hpp>

#include "old_tables.h"
#include "platform/c4/reader_scripts.h"
#include "tabulix/file_data.h"
#include "tabulix/support/tabulix_run.h"

namespace {

namespace fs = boost::filesystem;
using tabulix::Layout;
using tabulix_test::AddArgs;
using tabulix_test::OldRow;
using tabulix_test::RunResult;
using tabulix_test::SplitRecords;
using tabulix_test::TabulixMachine;

std::vector<std::string> WithId(const std::string& number, const std::string& nom, const std::string& date,
                                const std::string& infos = "") {
  return {"-a_with_id", number, nom, "P", "", "", date, "", "", "", "", "", "", infos, "", ""};
}

const std::vector<std::string> kUpdate = {"-u", "M0000001", "Martin", "Paul", "", "", "19800102",
                                          "", "", "", "", "", "", "a changed note", "", ""};
const std::vector<std::string> kDelete = {"-d", "B0000001"};

// What the table folder holds besides the table's three files and the
// patient files in their folders.
std::vector<std::string> StrayEntries(const TabulixMachine& machine) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(machine.DataFolder())) {
    const std::string name = entry.path().filename().string();
    if (name == "PATIENTS.DBF" || name == "PATIENTS.CDX" || name == "PATIENTS.FPT") continue;
    if (!fs::is_directory(entry.path()) || name.size() != 5 || name.substr(1) != ".KXM") {
      stray.push_back(name);
      continue;
    }
    for (const auto& patient : fs::directory_iterator(entry.path())) {
      for (const auto& file : fs::directory_iterator(patient.path())) {
        if (file.path().filename() != "FILEDATA.TXT") stray.push_back(file.path().string());
      }
    }
  }
  std::sort(stray.begin(), stray.end());
  return stray;
}

std::vector<std::string> Column(const std::vector<std::string>& lines, size_t column) {
  std::vector<std::string> values;
  for (const std::string& line : lines) {
    size_t start = 0;
    for (size_t i = 0; i < column && start != std::string::npos; ++i) start = line.find('\t', start) + 1;
    values.push_back(line.substr(start, line.find('\t', start) - start));
  }
  return values;
}

CPatient PatientOf(const std::vector<std::string>& v) {
  CPatient p;
  std::string* members[] = {&p.numero, &p.nom,  &p.prenom, &p.nomkanji, &p.prenomkanji,
                            &p.date,   &p.secu, &p.rue,    &p.cp,       &p.ville,
                            &p.tel1,   &p.tel2, &p.infos,  &p.photo,    &p.extNum};
  for (size_t i = 0; i < 15; ++i) *members[i] = v[i];
  return p;
}

// The table whole: python3-dbfread reads every row, Perl's XBase::Index
// finds in every tag one key for each live row and no other, every live
// patient's file matches its row, and no patient folder is left for a
// patient the table does not hold.
void ExpectWhole(const TabulixMachine& machine, const std::string& label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(StrayEntries(machine), std::vector<std::string>());
  const std::vector<std::string> rows = tabulix_test::TableNumbers(machine.TablePath());
  std::vector<std::string> live, live_records;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][0] == '*') continue;
    live.push_back(rows[i]);
    live_records.push_back(std::to_string(i + 1));
  }
  const c4_test::Output read =
      c4_test::Python(c4_test::ScriptPath("read_dbf.py"), c4_test::Quoted(machine.TablePath()));
  if (read.status != c4_test::kModuleMissing && read.status != c4_test::kCommandMissing) {
    ASSERT_EQ(read.status, 0);
    const std::vector<std::string> lines = c4_test::WithoutEmptyLast(read.lines);
    EXPECT_EQ(lines.size(), rows.size());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == 'L'; }),
              static_cast<long>(live.size()));
    for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 15);
  }
  std::sort(live_records.begin(), live_records.end());
  for (const char* tag : {"CRITERE_NO", "CRITERE_NU", "CRITERE_EX"}) {
    const c4_test::Output keys = c4_test::Perl(
        c4_test::ScriptPath("read_cdx.pl"), c4_test::Quoted(machine.Path("data/PATIENTS.CDX")) + " " + tag);
    if (keys.status == c4_test::kModuleMissing || keys.status == c4_test::kCommandMissing) continue;
    ASSERT_EQ(keys.status, 0) << tag;
    std::vector<std::string> records = Column(c4_test::WithoutEmptyLast(keys.lines), 0);
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, live_records) << tag;
  }
  for (const std::string& number : live) {
    const auto found = SplitRecords(machine.Run({"-g", number}).out);
    ASSERT_EQ(found.size(), 1u) << number;
    const std::string file = "data/" + number.substr(0, 1) + ".KXM/" + number + "/FILEDATA.TXT";
    EXPECT_EQ(machine.Read(file), tabulix::FileDataText(PatientOf(found[0]))) << number;
  }
  for (const auto& bucket : fs::directory_iterator(machine.DataFolder())) {
    if (!fs::is_directory(bucket.path())) continue;
    for (const auto& folder : fs::directory_iterator(bucket.path())) {
      const std::string name = folder.path().filename().string();
      EXPECT_NE(std::find(live.begin(), live.end(), name), live.end()) << name << " has no patient";
    }
  }
}

struct CutRun {
  const char* kill_at;
  std::vector<std::string> command;
};

std::vector<CutRun> WriteCuts() {
  const std::vector<std::string> add = AddArgs("Durand", "Eve", "19900101", "", "a note");
  const std::vector<std::string> with_id = WithId("K0000001", "Klein", "19600101", "a note");
  std::vector<CutRun> cuts;
  const char* writes[] = {"journal-sync:1",  "journal-rename:1", "journal-folder-sync:1", "staged-sync:1",
                          "staged-rename:1", "staged-sync:2",    "staged-rename:2",       "journal-remove:1"};
  for (const auto* command : {&add, &with_id, &kUpdate}) {
    for (const char* point : writes) cuts.push_back({point, *command});
  }
  for (const char* point : {"journal-sync:1", "journal-rename:1", "journal-folder-sync:1", "staged-sync:1",
                            "staged-rename:1", "patient-folder-remove:1", "journal-remove:1"}) {
    cuts.push_back({point, kDelete});
  }
  return cuts;
}

// Each write cut short at each point; the next command, a reader or a
// writer by turns, finds the write made whole or not made at all.
TEST(InterruptedRuns, AWriteCutShortAnywhereIsMadeWholeOrLeavesNoTrace) {
  int turn = 0;
  for (const CutRun& cut : WriteCuts()) {
    const std::string label = cut.command[0] + " cut at " + cut.kill_at;
    TabulixMachine machine;
    machine.CreateTable();
    ASSERT_EQ(machine.Run(WithId("M0000001", "Martin", "19800101", "first note")).code, 0);
    ASSERT_EQ(machine.Run(WithId("B0000001", "Bernard", "19700101")).code, 0);
    const size_t before = tabulix_test::TableNumbers(machine.TablePath()).size();
    EXPECT_EQ(machine.RunKilledAt(cut.kill_at, cut.command).code, -1) << label;
    const bool reader = turn++ % 2 == 0;
    const RunResult next =
        machine.Run(reader ? std::vector<std::string>{"-i"} : AddArgs("Next", "One", "20000101"));
    EXPECT_EQ(next.code, 0) << label << ": " << next.err;
    const size_t after = tabulix_test::TableNumbers(machine.TablePath()).size() - (reader ? 0 : 1);
    EXPECT_TRUE(after == before || (cut.command[0].rfind("-a", 0) == 0 && after == before + 1)) << label;
    ExpectWhole(machine, label);
  }
}

// NUMERO, NOM, PRENOM, NOMKJ, PRENOMKJ, DATE, SECU, RUE, CODE, VILLE,
// TEL1, TEL2, INFO, PHOTO.
const std::vector<OldRow> kMiddleRows = {
    {true, {"M0000001", "Martin", "Paul", "", "", "19311224", "", "", "", "", "", "", "a note", "1"}},
    {false, {"D0000001", "Durand", "Eve", "", "", "19500101", "", "", "", "", "", "", "gone", ""}},
    {true, {"B0000001", "Bernard", "Luc", "", "", "19700101", "", "", "", "", "", "", "", ""}},
    {true, {"K0000001", "Klein", "Anna", "", "", "20010203", "", "", "", "", "", "", "another", "0"}},
};

// NUMERO, NOM, PRENOM, DATE, SECU, RUE, CODE, VILLE, TEL1, TEL2, INFO,
// MULTI; one DATE is no date, which the conversion tells once.
const std::vector<OldRow> kOldestRows = {
    {true, {"M0000001", "Martin", "Paul", "24/12/31", "", "", "", "", "", "", "a note", ""}},
    {true, {"B0000001", "Bernard", "Luc", "31/02/45", "", "", "", "", "", "", "", ""}},
    {false, {"D0000001", "Durand", "Eve", "01/01/50", "", "", "", "", "", "", "", ""}},
};

// A machine whose table has the older layout; false when python3-dbf,
// which writes it, is missing.
bool WriteOld(const TabulixMachine& machine, Layout layout) {
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  const int status = tabulix_test::WriteOldTable(&code, layout, machine.TablePath(),
                                                 machine.Path("data/PATIENTS.CDX"),
                                                 layout == Layout::kMiddle ? kMiddleRows : kOldestRows);
  code4initUndo(&code);
  if (status == c4_test::kModuleMissing || status == c4_test::kCommandMissing) return false;
  EXPECT_EQ(status, 0);
  return status == 0;
}

#define OLD_TABLE_OR_SKIP(machine, layout) \
  if (!WriteOld(machine, layout)) GTEST_SKIP() << "python3-dbf not installed"

void ExpectConverted(const TabulixMachine& machine, size_t live, const std::string& label) {
  const std::vector<std::string> rows = tabulix_test::TableNumbers(machine.TablePath());
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r[0] != '*'; }),
            static_cast<long>(live))
      << label;
  EXPECT_EQ(SplitRecords(machine.Run({"-g", "M0000001"}).out).at(0).at(14), "M0000001") << label;
  ExpectWhole(machine, label);
}

// A conversion cut short at each of its steps; the next command finishes
// or undoes it and then converts the table itself.
TEST(InterruptedRuns, AConversionCutShortAnywhereIsFinishedByTheNextRun) {
  const char* middle_points[] = {
      "journal-sync:1", "journal-rename:1", "journal-folder-sync:1", "staged-sync:1", "staged-rename:1",
      "sync:1",         "sync:2",           "sync:3",                "journal-sync:2", "journal-rename:2",
      "journal-folder-sync:2", "exchange:1", "exchange:2",           "exchange:3",    "sync:4",
      "remove:1",       "remove:2",         "remove:3",              "journal-remove:1"};
  const char* oldest_points[] = {"exchange:1", "rename:1", "exchange:2", "sync:4", "remove:1", "remove:2",
                                 "journal-remove:1"};
  std::vector<std::pair<Layout, const char*>> cuts;
  for (const char* point : middle_points) cuts.emplace_back(Layout::kMiddle, point);
  for (const char* point : oldest_points) cuts.emplace_back(Layout::kOldest, point);
  int turn = 0;
  for (const auto& cut : cuts) {
    const std::string label = std::string(LayoutName(cut.first)) + " cut at " + cut.second;
    TabulixMachine machine;
    OLD_TABLE_OR_SKIP(machine, cut.first);
    EXPECT_EQ(machine.RunKilledAt(cut.second, {"-i"}).code, -1) << label;
    const bool reader = turn++ % 2 == 0;
    const RunResult next = machine.Run(reader ? std::vector<std::string>{"-g", "B0000001"} : kDelete);
    EXPECT_EQ(next.code, 0) << label << ": " << next.err;
    ExpectConverted(machine, (cut.first == Layout::kMiddle ? 3u : 2u) - (reader ? 0 : 1), label);
  }
}

// Windows exchanges two names in two steps; a cut between them leaves the
// new file's name missing and the old file under a name of its own.
TEST(InterruptedRuns, AnExchangeCutBetweenItsTwoHalvesIsFinished) {
  TabulixMachine machine;
  OLD_TABLE_OR_SKIP(machine, Layout::kMiddle);
  ASSERT_EQ(machine.RunKilledAt("exchange:3", {"-i"}).code, -1);
  fs::rename(machine.Path("data/PATIENT2.FPT"), machine.Path("data/PATIENT2.FPT.exchange"));
  EXPECT_EQ(machine.Run({"-i"}).code, 0);
  ExpectConverted(machine, 3, "memo exchange cut in two");
}

// Files that are not those the record names may hold either table: they
// are left as they are, and every command refuses, naming them.
TEST(InterruptedRuns, FilesThatDisagreeWithTheRecordAreRefusedAndKept) {
  TabulixMachine machine;
  OLD_TABLE_OR_SKIP(machine, Layout::kMiddle);
  ASSERT_EQ(machine.RunKilledAt("exchange:2", {"-i"}).code, -1);
  const std::string fresh_cdx = machine.Path("data/PATIENT2.CDX");
  fs::copy_file(fresh_cdx, fresh_cdx + ".copy");
  fs::remove(fresh_cdx);
  fs::rename(fresh_cdx + ".copy", fresh_cdx);
  const auto before = tabulix_test::FolderFiles(machine.DataFolder());
  for (const char* command : {"-i", "-d"}) {
    const RunResult run = machine.Run(command == std::string("-i") ? std::vector<std::string>{"-i"} : kDelete);
    EXPECT_EQ(run.code, 1) << command;
    EXPECT_NE(run.err.find(fresh_cdx), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(machine.Path("data/PATIENTS.CDX")), std::string::npos) << run.err;
  }
  EXPECT_EQ(tabulix_test::FolderFiles(machine.DataFolder()), before);
}

TEST(InterruptedRuns, AFolderInThePlaceOfATableFileRefusesTheConversion) {
  TabulixMachine machine;
  OLD_TABLE_OR_SKIP(machine, Layout::kOldest);
  fs::create_directory(machine.Path("data/PATIENTS.FPT"));
  const RunResult run = machine.Run({"-i"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find(machine.Path("data/PATIENTS.FPT") + " is not a file"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_directory(machine.Path("data/PATIENTS.FPT")));
  EXPECT_FALSE(machine.Exists("data/PATIENT2.FPT"));
  EXPECT_FALSE(machine.Exists("data/TABULIX.JOURNAL"));
}

// Commands of any kind started together on a table of an older layout all
// succeed; one of them converts it.
TEST(InterruptedRuns, CommandsStartedTogetherOnAnOlderTableAllSucceed) {
  const std::vector<std::vector<std::vector<std::string>>> groups = {
      {{"-i"}, {"-i"}},
      {{"-g", "M0000001"}, {"-s", ""}},
      {{"-i"}, {"-g", "B0000001"}},
      {{"-i"}, {"-g", "M0000001"}, {"-s", "Mar"}, AddArgs("Zola", "Emile", "18400402"), {"-i"},
       kUpdate, {"-s", ""}, {"-g", "B0000001"}},
  };
  for (Layout layout : {Layout::kMiddle, Layout::kOldest}) {
    for (size_t g = 0; g < groups.size(); ++g) {
      const std::string label = std::string(LayoutName(layout)) + " group " + std::to_string(g);
      TabulixMachine machine;
      OLD_TABLE_OR_SKIP(machine, layout);
      std::vector<testing_support::ChildId> children;
      for (size_t i = 0; i < groups[g].size(); ++i) {
        children.push_back(machine.Start(groups[g][i], "run" + std::to_string(i)));
      }
      std::string errors;
      for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(tabulix_test::Wait(children[i]), 0) << label << " command " << i << ": "
                                                      << machine.Read("run" + std::to_string(i) + ".err");
        errors += machine.Read("run" + std::to_string(i) + ".err");
      }
      if (layout == Layout::kOldest) {
        // The conversion tells of the row whose DATE is no date: once.
        size_t told = 0;
        for (size_t at = 0; (at = errors.find("is no date", at)) != std::string::npos; ++at) ++told;
        EXPECT_EQ(told, 1u) << label << ": " << errors;
      }
      const size_t live = (layout == Layout::kMiddle ? 3u : 2u) + (g == 3 ? 1u : 0u);
      ExpectConverted(machine, live, label);
    }
  }
}

}  // namespace
