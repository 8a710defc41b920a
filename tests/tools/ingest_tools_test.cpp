// The ingest tools run as child processes on real files: the dBASE patient
// table to a journal, journals to "patient.db", read back with the upgrade
// tool's legacy reader.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "kestrel/support/legacy_journal.h"
#include "kestrel/support/legacy_patient_db.h"
#include "kestrel/support/legacy_patient_table.h"
#include "kestrel/vandle_db_handler.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "tool_runner.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::LegacyPatientRow;
using testing_support::LegacyTablePatient;

const char kTabulixTool[] = "tabulix_ingest_tool/tabulix_ingest_tool.exe";
const char kJournalTool[] = "jrn_ingest_tool/jrn_ingest_tool.exe";
const char kRoot[] = "/archive";

class IngestToolsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return dir_.Utf8(relative); }

  int Ingest(const char* tool, const std::string& input, const std::string& output) {
    return tools_test::RunTool(tool, {"-p", Path(input), "-o", Path(output)});
  }

  // The rows the legacy reader finds for a folder below kRoot.
  std::vector<kes::VandlePatient> Lookup(kes::VandlePatientDbHandler& db,
                                         const std::string& dir) {
    std::vector<kes::VandlePatient> rows;
    EXPECT_TRUE(db.GetPatientsByDir(L"/archive/" + std::wstring(dir.begin(), dir.end()), rows));
    return rows;
  }

  testing_support::TempDir dir_;
};

TEST_F(IngestToolsTest, TableBecomesJournalBecomesDatabase) {
  using testing_support::MakeTablePatient;
  LegacyTablePatient first = MakeTablePatient("P0000001", "Müller", "Zoë", "19310224");
  first.nomkj = "ミュラー";  // not in code page 1252: stored as '?'
  first.secu = "1 31 02 75 123 456";
  first.rue = "3 rue de l'Église";
  first.code = "75001";
  first.ville = "Paris";
  first.tel1 = "01 23 45 67 89";
  first.tel2 = "06 12 34 56 78";
  first.info = "Allergic to latex.\r\nSee letter of 3 May — Dr Œhler.";
  first.photo = "1";
  first.extnum = "PMS-881";
  LegacyTablePatient second = MakeTablePatient("P0000002", "Œdipe", "François");
  LegacyTablePatient gone = MakeTablePatient("P0000003", "Removed", "Row", "19500101");
  gone.deleted = true;
  LegacyTablePatient third = MakeTablePatient("B0000004", "Smith", "Ann", "20000101");
  testing_support::WriteLegacyPatientTable(Path("backup"), {first, second, gone, third});
  // The table comes from Windows: its files may be named in any letter case.
  fs::rename(Path("backup/PATIENTS.DBF"), Path("backup/Patients.dbf"));

  ASSERT_EQ(Ingest(kTabulixTool, "backup", "backup/JrnFromTabulix"), 0);
  ASSERT_TRUE(fs::exists(Path("backup/JrnFromTabulix/patients.jrn")));
  ASSERT_EQ(Ingest(kJournalTool, "backup/JrnFromTabulix", "backup/DBFromJournal"), 0);

  kes::VandlePatientDbHandler db(Path("backup/DBFromJournal/patient.db"), kRoot);
  ASSERT_TRUE(db.Open());
  int patients = 0;
  EXPECT_TRUE(db.GetPatientTotalNumber(patients));
  EXPECT_EQ(patients, 3);

  const std::vector<kes::VandlePatient> rows = Lookup(db, "P.KXM/P0000001");
  ASSERT_EQ(rows.size(), 1u);
  const kes::VandlePatient& p = rows[0];
  EXPECT_EQ(p.pt_key, 1);
  EXPECT_EQ(p.vnum, 1);
  EXPECT_EQ(p.guid.size(), 36u);
  EXPECT_EQ(p.ctime, "");
  EXPECT_EQ(p.patient_id, "P0000001");
  EXPECT_EQ(p.rivo_patient_id, "PMS-881");
  EXPECT_EQ(p.last_name, "Müller");
  EXPECT_EQ(p.first_name, "Zoë");
  EXPECT_EQ(p.last_name_ideograms, "????");
  EXPECT_EQ(p.birth_date, "1931-02-24");
  EXPECT_EQ(p.insurance_number, "1 31 02 75 123 456");
  EXPECT_EQ(p.address, "3 rue de l'Église");
  EXPECT_EQ(p.postal_code, "75001");
  EXPECT_EQ(p.town, "Paris");
  EXPECT_EQ(p.home_phone, "01 23 45 67 89");
  EXPECT_EQ(p.cellular_phone, "06 12 34 56 78");
  EXPECT_EQ(p.comments, "Allergic to latex.\r\nSee letter of 3 May — Dr Œhler.");

  const std::vector<kes::VandlePatient> second_rows = Lookup(db, "P.KXM/P0000002");
  ASSERT_EQ(second_rows.size(), 1u);
  EXPECT_EQ(second_rows[0].last_name, "Œdipe");
  EXPECT_EQ(second_rows[0].first_name, "François");
  EXPECT_EQ(second_rows[0].birth_date, "");  // the empty date
  EXPECT_EQ(second_rows[0].rivo_patient_id, "P0000002");

  EXPECT_TRUE(Lookup(db, "P.KXM/P0000003").empty());  // deleted rows are no patients
  ASSERT_EQ(Lookup(db, "B.KXM/B0000004").size(), 1u);
  EXPECT_EQ(Lookup(db, "B.KXM/B0000004")[0].birth_date, "2000-01-01");
}

TEST_F(IngestToolsTest, JournalsAreReplayedInNameOrder) {
  using testing_support::MakeLegacyPatient;
  LegacyPatientRow old_row = MakeLegacyPatient(5, "T0000005", "Old", "Name", "1970-01-01");
  LegacyPatientRow new_row = MakeLegacyPatient(5, "T0000005", "New", "Name", "1970-01-01");
  new_row.ctime = boost::none;
  new_row.photo = std::string("portrait 1.jpg");
  const testing_support::LegacyDirRow folder{5, testing_support::LegacyDirPath("T.KXM/T0000005")};
  fs::create_directories(Path("backup"));
  testing_support::WriteLegacyJournal(Path("backup/a.jrn"), {old_row}, {folder});
  // A later journal replaces the patient whole; its extension's case does
  // not matter, and other files are passed over.
  testing_support::WriteLegacyJournal(Path("backup/b.JRN"), {new_row}, {folder});
  testing_support::WriteFile(Path("backup/PATIENTS.DBF"), "not a journal");

  ASSERT_EQ(Ingest(kJournalTool, "backup", "out"), 0);
  kes::VandlePatientDbHandler db(Path("out/patient.db"), kRoot);
  ASSERT_TRUE(db.Open());
  const std::vector<kes::VandlePatient> rows = Lookup(db, "T.KXM/T0000005");
  ASSERT_EQ(rows.size(), 1u);  // one folder row for the repeated folder record
  EXPECT_EQ(rows[0].last_name, "New");
  EXPECT_EQ(rows[0].ctime, "");
  std::string photo;
  ASSERT_TRUE(db.FindPatientPhotoName(5, photo));
  EXPECT_EQ(photo, "portrait 1.jpg");
}

TEST_F(IngestToolsTest, BadJournalLeavesNoDatabase) {
  const std::string bad_journals[] = {
      "KESTREL-JOURNAL 1\npatient\tpt_key=1\tlast_name=Cut",     // cut off
      "KESTREL-JOURNAL 1\npatient\tpt_key=x\nEND 1\n",            // not an integer
      "KESTREL-JOURNAL 1\npatient\tpt_key=1\tshoe_size=9\nEND 1\n",  // no such column
      "KESTREL-JOURNAL 1\nvisit\tpt_key=1\nEND 1\n",              // no such kind
      "KESTREL-JOURNAL 1\nptdir\tpt_key=1\nEND 1\n",              // folder without path
  };
  for (const std::string& text : bad_journals) {
    testing_support::TempDir dir;
    fs::create_directories(dir.path() / "in");
    testing_support::WriteLegacyJournal(dir.Utf8("in/a.jrn"), {}, {});
    testing_support::WriteFile(dir.path() / "in/b.jrn", text);
    EXPECT_EQ(tools_test::RunTool(kJournalTool, {"-p", dir.Utf8("in"), "-o", dir.Utf8("out")}), 1)
        << text;
    EXPECT_FALSE(fs::exists(dir.path() / "out/patient.db")) << text;
    EXPECT_FALSE(fs::exists(dir.path() / "out/patient.db.part")) << text;
  }
}

TEST_F(IngestToolsTest, BadCommandLinesAndMissingInputFail) {
  fs::create_directories(Path("empty"));
  const std::string in = Path("empty");
  const std::string out = Path("out");
  const std::vector<std::string> bad_lines[] = {
      {}, {"-p", in}, {"-o", out}, {"-p", in, "-o"}, {"-p", in, "-o", out, "-x"},
      {"-p", in, "-p", in, "-o", out},
  };
  for (const char* tool : {kTabulixTool, kJournalTool}) {
    for (const auto& args : bad_lines) EXPECT_EQ(tools_test::RunTool(tool, args), 2) << tool;
  }
  // A folder without a table; a journal folder that does not exist, or
  // holds no journal: an empty database would read as a store without
  // patients.
  EXPECT_EQ(Ingest(kTabulixTool, "empty", "out"), 1);
  EXPECT_EQ(Ingest(kJournalTool, "missing", "out"), 1);
  EXPECT_EQ(Ingest(kJournalTool, "empty", "out"), 1);
  EXPECT_FALSE(fs::exists(out));
}

// A table without live rows is a store without patients, not a failure:
// a journal of no records, and a database of no patients.
TEST_F(IngestToolsTest, TableWithoutLiveRowsGivesAJournalOfNoRecords) {
  LegacyTablePatient gone = testing_support::MakeTablePatient("P0000001", "Removed", "Row");
  gone.deleted = true;
  const std::vector<LegacyTablePatient> tables[] = {{}, {gone}};
  for (const std::vector<LegacyTablePatient>& table : tables) {
    testing_support::TempDir dir;
    testing_support::WriteLegacyPatientTable(dir.Utf8("table"), table);
    ASSERT_EQ(tools_test::RunTool(kTabulixTool, {"-p", dir.Utf8("table"), "-o", dir.Utf8("jrn")}), 0);
    EXPECT_EQ(testing_support::ReadFile(dir.path() / "jrn/patients.jrn"), "KESTREL-JOURNAL 1\nEND 0\n");
    ASSERT_EQ(tools_test::RunTool(kJournalTool, {"-p", dir.Utf8("jrn"), "-o", dir.Utf8("db")}), 0);
    kes::VandlePatientDbHandler db(dir.Utf8("db/patient.db"), kRoot);
    ASSERT_TRUE(db.Open());
    int patients = -1;
    EXPECT_TRUE(db.GetPatientTotalNumber(patients));
    EXPECT_EQ(patients, 0);
  }
}

// A journal that cannot be written whole is no journal: the staged file
// goes, and so does the output folder the tool made for it. (A file size
// limit makes the write fail as a full disk does.)
TEST_F(IngestToolsTest, TableToolThatCannotWriteLeavesNoOutput) {
  std::vector<LegacyTablePatient> table;
  for (int i = 1; i <= 200; ++i) {
    char numero[16];
    std::snprintf(numero, sizeof numero, "P%07d", i);
    table.push_back(testing_support::MakeTablePatient(numero, "Doe", "Jane", "19800102"));
  }
  testing_support::WriteLegacyPatientTable(Path("table"), table);
  testing_support::ChildRun run;
  run.arguments = {tools_test::ToolPath(kTabulixTool), "-p", Path("table"), "-o", Path("out")};
  // Less than the journal, more than the table tool reads it into.
  run.max_file_bytes = 4096;
  const testing_support::ChildResult result = testing_support::RunChild(run);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find("cannot write " + Path("out/patients.jrn.part")), std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace
