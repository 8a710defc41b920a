// Runs cut short, by the test build of the tool, at each rename, exchange,
// removal and sync of a write or of a layout conversion, then the next
// command: the table is whole as this system's reader and (Linux build)
// independent readers see it, and nothing of the cut run is left. Commands
// started together on a table of an older layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <boost/filesystem.hpp>

#include "platform/c4/cdx_reader.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "tabulix/file_data.h"
#include "tabulix/patient_layout.h"
#include "tabulix/support/folder_files.h"
#include "tabulix/support/other_xbase_programs.h"
#include "tabulix/support/tabulix_run.h"

namespace {

namespace fs = boost::filesystem;
using tabulix::Layout;
using tabulix_test::AddArgs;
using tabulix_test::RunResult;
using tabulix_test::SplitRecords;
using tabulix_test::TabulixMachine;

// A file of the table folder, named as the tool names it.
std::string InData(const TabulixMachine& machine, const std::string& name) {
  return machine.DataFolder() + static_cast<char>(platform::kPathSeparator) + name;
}

std::vector<std::string> WithId(const std::string& number, const std::string& nom, const std::string& date,
                                const std::string& infos = "") {
  return {"-a_with_id", number, nom, "P", "", "", date, "", "", "", "", "", "", infos, "", ""};
}

const std::vector<std::string> kUpdate = {"-u", "M0000001", "Martin", "Paul", "", "", "19800102",
                                          "", "", "", "", "", "", "a changed note", "", ""};
const std::vector<std::string> kDelete = {"-d", "B0000001"};

// Files of a user beside the table's and the patient's files, under names
// that look like what a program stages: no mend takes them for its own.
const char* const kUserFiles[] = {"PATIENTS.CDX.backup", "PATIENTS.DBF.old1", "PATIENTS.FPT.a1b2c3",
                                  "M.KXM/M0000001/FILEDATA.TXT.before", "M.KXM/M0000001/FILEDATA.TXT.x1y2z3",
                                  "M.KXM/M0000001/FILEDATA.TXT.123-4"};

void PutUserFiles(const TabulixMachine& machine) {
  for (const char* name : kUserFiles) testing_support::WriteFile(machine.Path(std::string("data/") + name), name);
}

void ExpectUserFilesKept(const TabulixMachine& machine, const std::string& label) {
  for (const char* name : kUserFiles) {
    EXPECT_EQ(machine.Exists(std::string("data/") + name) ? machine.Read(std::string("data/") + name) : "", name)
        << label;
  }
}

bool IsUserFile(const std::string& data_relative) {
  for (const char* name : kUserFiles) {
    if (data_relative == name) return true;
  }
  return false;
}

bool IsTableFile(const TabulixMachine& machine, const std::string& name) {
  for (const char* extension : {".DBF", ".CDX", ".FPT"}) {
    if (name == fs::path(machine.TableFile(extension)).filename().string()) return true;
  }
  return false;
}

// What the table folder holds besides the table's three files, the
// patient files in their folders and the user's files.
std::vector<std::string> StrayEntries(const TabulixMachine& machine) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(machine.DataFolder())) {
    const std::string name = entry.path().filename().string();
    if (IsTableFile(machine, name) || IsUserFile(name)) continue;
    if (!fs::is_directory(entry.path()) || name.size() != 5 || name.substr(1) != ".KXM") {
      stray.push_back(name);
      continue;
    }
    for (const auto& patient : fs::directory_iterator(entry.path())) {
      for (const auto& file : fs::directory_iterator(patient.path())) {
        const std::string relative = name + "/" + patient.path().filename().string() + "/" +
                                     file.path().filename().string();
        if (file.path().filename() != "FILEDATA.TXT" && !IsUserFile(relative)) {
          stray.push_back(file.path().string());
        }
      }
    }
  }
  std::sort(stray.begin(), stray.end());
  return stray;
}

CPatient PatientOf(const std::vector<std::string>& v) {
  CPatient p;
  std::string* members[] = {&p.numero, &p.nom,  &p.prenom, &p.nomkanji, &p.prenomkanji,
                            &p.date,   &p.secu, &p.rue,    &p.cp,       &p.ville,
                            &p.tel1,   &p.tel2, &p.infos,  &p.photo,    &p.extNum};
  for (size_t i = 0; i < 15; ++i) *members[i] = v[i];
  return p;
}

// The table as this system's reader sees it: every row read, field by
// field, and in each tag of the index file one key for each live record
// and no other, each key found again by a seek.
void ExpectOwnReaderAgrees(const TabulixMachine& machine, size_t rows,
                           const std::vector<unsigned>& live_records) {
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  code.readOnly = 1;
  DATA4* data = d4open(&code, machine.TablePath().c_str());
  ASSERT_NE(data, nullptr) << error4text(&code);
  size_t read = 0;
  d4tagSelect(data, nullptr);
  for (int rc = d4top(data); rc == r4success && !d4eof(data); rc = d4skip(data, 1), ++read) {
    for (int j = 1; j <= d4numFields(data); ++j) {
      FIELD4* field = d4fieldJ(data, j);
      EXPECT_NE(f4type(field) == 'M' ? f4memoPtr(field) : f4ptr(field), nullptr) << f4name(field);
    }
  }
  EXPECT_EQ(read, rows);
  EXPECT_EQ(d4numFields(data), 15);
  const std::string cdx = machine.TableFile(".CDX");
  const std::string bytes = testing_support::ReadFile(cdx);
  std::vector<c4::CdxTagInfo> tags;
  c4::Error error;
  ASSERT_TRUE(c4::ReadCdxTags(bytes, cdx, &tags, &error)) << error.text;
  EXPECT_EQ(tags.size(), 3u);
  for (const c4::CdxTagInfo& tag : tags) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    ASSERT_TRUE(c4::ReadCdxKeys(bytes, cdx, tag, &keys, &error)) << error.text;
    std::vector<unsigned> records;
    d4tagSelect(data, d4tag(data, tag.def.name.c_str()));
    for (size_t i = 0; i < keys.size(); ++i) {
      records.push_back(keys[i].second);
      // A seek lands on the first of equal keys.
      if (i > 0 && keys[i].first == keys[i - 1].first) continue;
      EXPECT_EQ(d4seekN(data, keys[i].first.data(), static_cast<short>(keys[i].first.size())), r4success)
          << tag.def.name;
      EXPECT_EQ(d4recNoLow(data), static_cast<long>(keys[i].second)) << tag.def.name;
    }
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, live_records) << tag.def.name;
  }
  d4close(data);
  code4initUndo(&code);
}

// The table whole: both readers agree with the rows, every live patient's
// file matches its row, and no patient folder is left for a patient the
// table does not hold.
void ExpectWhole(const TabulixMachine& machine, const std::string& label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(StrayEntries(machine), std::vector<std::string>());
  const std::vector<std::string> rows = tabulix_test::TableNumbers(machine.TablePath());
  std::vector<std::string> live;
  std::vector<unsigned> live_records;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][0] == '*') continue;
    live.push_back(rows[i]);
    live_records.push_back(static_cast<unsigned>(i + 1));
  }
  ExpectOwnReaderAgrees(machine, rows.size(), live_records);
  tabulix_test::ExpectOtherReadersAgree(machine.TablePath(), machine.TableFile(".CDX"), rows, live_records);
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
// writer by turns, finds the write made whole or not made at all, and the
// user's files beside the table's and the patient's as they were.
TEST(InterruptedRuns, AWriteCutShortAnywhereIsMadeWholeOrLeavesNoTrace) {
  int turn = 0;
  for (const CutRun& cut : WriteCuts()) {
    const std::string label = cut.command[0] + " cut at " + cut.kill_at;
    TabulixMachine machine;
    machine.CreateTable();
    ASSERT_EQ(machine.Run(WithId("M0000001", "Martin", "19800101", "first note")).code, 0);
    ASSERT_EQ(machine.Run(WithId("B0000001", "Bernard", "19700101")).code, 0);
    PutUserFiles(machine);
    const size_t before = tabulix_test::TableNumbers(machine.TablePath()).size();
    EXPECT_EQ(machine.RunKilledAt(cut.kill_at, cut.command).code, -1) << label;
    // Nothing of the run was tidied away on its way out.
    EXPECT_NE(StrayEntries(machine), std::vector<std::string>()) << label;
    const bool reader = turn++ % 2 == 0;
    const RunResult next =
        machine.Run(reader ? std::vector<std::string>{"-i"} : AddArgs("Next", "One", "20000101"));
    EXPECT_EQ(next.code, 0) << label << ": " << next.err;
    const size_t after = tabulix_test::TableNumbers(machine.TablePath()).size() - (reader ? 0 : 1);
    EXPECT_TRUE(after == before || (cut.command[0].rfind("-a", 0) == 0 && after == before + 1)) << label;
    ExpectWhole(machine, label);
    ExpectUserFilesKept(machine, label);
  }
}

// The first open of a table whose patient files are missing writes them
// all; cut short anywhere in that, by a reader or a writer, the next
// command writes them again and leaves nothing staged behind.
TEST(InterruptedRuns, AFirstOpenCutShortLeavesNoStagedFile) {
  const char* points[] = {"staged-sync:1", "staged-rename:1", "staged-sync:2",
                          "staged-rename:2", "staged-sync:3", "staged-rename:3"};
  int turn = 0;
  for (const char* point : points) {
    for (const auto& command : {std::vector<std::string>{"-i"}, kUpdate}) {
      const std::string label = command[0] + " cut at " + point;
      TabulixMachine machine;
      machine.CreateTable();
      ASSERT_EQ(machine.Run(WithId("M0000001", "Martin", "19800101", "first note")).code, 0);
      ASSERT_EQ(machine.Run(WithId("B0000001", "Bernard", "19700101")).code, 0);
      ASSERT_EQ(machine.Run(WithId("K0000001", "Klein", "19600101")).code, 0);
      for (const char* bucket : {"data/M.KXM", "data/B.KXM", "data/K.KXM"}) fs::remove_all(machine.Path(bucket));
      EXPECT_EQ(machine.RunKilledAt(point, command).code, -1) << label;
      const bool reader = turn++ % 2 == 0;
      const RunResult next = machine.Run(reader ? std::vector<std::string>{"-g", "B0000001"} : kDelete);
      EXPECT_EQ(next.code, 0) << label << ": " << next.err;
      ExpectWhole(machine, label);
    }
  }
}

// Puts the table of `layout` the tool's runs start from (old_tables.h) in
// the machine's table place; why not, if it cannot be written.
std::string PutOlderTable(const TabulixMachine& machine, Layout layout) {
  return tabulix_test::PutOldTable(LayoutName(layout), machine.TablePath(), machine.TableFile(".CDX"),
                                   machine.TableFile(".FPT"));
}

// The test is skipped when the table cannot be written.
#define OLD_TABLE_OR_SKIP(machine, layout)                                   \
  if (const std::string why = PutOlderTable(machine, layout); !why.empty()) \
  GTEST_SKIP() << why

void ExpectConverted(const TabulixMachine& machine, size_t live, const std::string& label) {
  const std::vector<std::string> rows = tabulix_test::TableNumbers(machine.TablePath());
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r[0] != '*'; }),
            static_cast<long>(live))
      << label;
  EXPECT_EQ(SplitRecords(machine.Run({"-g", "M0000001"}).out).at(0).at(14), "M0000001") << label;
  ExpectWhole(machine, label);
}

// A conversion cut short at each of its steps, of a table named by turns
// each of `tables`; the next command finishes or undoes it and then
// converts the table itself.
void ExpectEveryCutConversionFinished(const std::vector<std::string>& tables) {
  const char* middle_points[] = {
      "journal-sync:1", "journal-rename:1", "journal-folder-sync:1", "staged-sync:1", "staged-rename:1",
      "sync:1",         "sync:2",           "sync:3",                "journal-sync:2", "journal-rename:2",
      "journal-folder-sync:2", "exchange:1", "exchange-half:1",      "exchange:2",    "exchange-half:2",
      "exchange:3",     "exchange-half:3",  "sync:4",                "remove:1",      "remove:2",
      "remove:3",       "journal-remove:1"};
  const char* oldest_points[] = {"exchange:1", "exchange-half:1", "rename:1", "exchange:2", "exchange-half:2",
                                 "sync:4",     "remove:1",        "remove:2", "journal-remove:1"};
  std::vector<std::pair<Layout, const char*>> cuts;
  for (const char* point : middle_points) cuts.emplace_back(Layout::kMiddle, point);
  for (const char* point : oldest_points) cuts.emplace_back(Layout::kOldest, point);
  int turn = 0;
  for (const auto& cut : cuts) {
    const std::string& table = tables[(turn / 2) % tables.size()];
    const bool reader = turn++ % 2 == 0;
    const std::string label = table + ", " + LayoutName(cut.first) + " cut at " + cut.second;
    TabulixMachine machine(table);
    OLD_TABLE_OR_SKIP(machine, cut.first);
    EXPECT_EQ(machine.RunKilledAt(cut.second, {"-i"}).code, -1) << label;
    EXPECT_NE(StrayEntries(machine), std::vector<std::string>()) << label;
    const RunResult next = machine.Run(reader ? std::vector<std::string>{"-g", "B0000001"} : kDelete);
    EXPECT_EQ(next.code, 0) << label << ": " << next.err;
    ExpectConverted(machine, (cut.first == Layout::kMiddle ? 3u : 2u) - (reader ? 0 : 1), label);
  }
}

TEST(InterruptedRuns, AConversionCutShortAnywhereIsFinishedByTheNextRun) {
  ExpectEveryCutConversionFinished({"PATIENTS"});
}

// A table named like the conversion's new files, in either letter case:
// they are "PATIENT3.*", and the table keeps every patient.
TEST(InterruptedRuns, AConversionOfATableNamedPatient2CutShortAnywhereIsFinishedByTheNextRun) {
  ExpectEveryCutConversionFinished({"PATIENT2", "patient2"});
}

// Windows exchanges two names in two steps; a cut between them leaves the
// new file's name missing and the old file under a name of its own. Linux
// exchanges in one step, before the cut: the state is made by hand there.
TEST(InterruptedRuns, AnExchangeCutBetweenItsTwoHalvesIsFinished) {
  TabulixMachine machine;
  OLD_TABLE_OR_SKIP(machine, Layout::kMiddle);
  ASSERT_EQ(machine.RunKilledAt("exchange-half:2", {"-i"}).code, -1);
  if (machine.Exists("data/PATIENT2.FPT")) {
    fs::rename(machine.Path("data/PATIENT2.FPT"), machine.Path("data/PATIENT2.FPT.exchange"));
  }
  EXPECT_TRUE(machine.Exists("data/PATIENT2.FPT.exchange"));
  EXPECT_EQ(machine.Run({"-i"}).code, 0);
  ExpectConverted(machine, 3, "memo exchange cut in two");
}

// Files that are not those the record names may hold either table: they
// are left as they are, and every command refuses, naming them.
TEST(InterruptedRuns, FilesThatDisagreeWithTheRecordAreRefusedAndKept) {
  TabulixMachine machine;
  OLD_TABLE_OR_SKIP(machine, Layout::kMiddle);
  ASSERT_EQ(machine.RunKilledAt("exchange:2", {"-i"}).code, -1);
  const std::string fresh_cdx = InData(machine, "PATIENT2.CDX");
  fs::copy_file(fresh_cdx, fresh_cdx + ".copy");
  fs::remove(fresh_cdx);
  fs::rename(fresh_cdx + ".copy", fresh_cdx);
  const auto before = tabulix_test::FolderFiles(machine.DataFolder());
  for (const char* command : {"-i", "-d"}) {
    const RunResult run = machine.Run(command == std::string("-i") ? std::vector<std::string>{"-i"} : kDelete);
    EXPECT_EQ(run.code, 1) << command;
    EXPECT_NE(run.err.find(fresh_cdx), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(InData(machine, "PATIENTS.CDX")), std::string::npos) << run.err;
  }
  EXPECT_EQ(tabulix_test::FolderFiles(machine.DataFolder()), before);
}

TEST(InterruptedRuns, AFolderInThePlaceOfATableFileRefusesTheConversion) {
  TabulixMachine machine;
  OLD_TABLE_OR_SKIP(machine, Layout::kOldest);
  fs::create_directory(machine.Path("data/PATIENTS.FPT"));
  const RunResult run = machine.Run({"-i"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find(InData(machine, "PATIENTS.FPT") + " is not a file"), std::string::npos) << run.err;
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
