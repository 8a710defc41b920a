/*
 * Checks kes::CountLiveTableRows against patient tables that a test helper writes into a temporary
 * folder. The first test runs a table of cases, each in a fresh folder, and compares the count of
 * rows without a deletion mark. The second writes one valid table, keeps its bytes, and overwrites
 * the file with damaged variants, checking the error text or the partial count each time.
 */
#include "kestrel/legacy_table_rows.h"

#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "kestrel/support/legacy_patient_table.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::LegacyTablePatient;

// Every patient gets the same name and birth date, so rows differ only in number and deletion
// flag.
LegacyTablePatient Patient(const std::string& numero, bool deleted) {
  LegacyTablePatient patient = testing_support::MakeTablePatient(numero, "Doe", "Jane", "19800102");
  patient.deleted = deleted;
  return patient;
}

// What the table's own data file counts, written by the table library.
TEST(LegacyTableRowsTest, CountsTheRowsWithoutADeletionMark) {
  struct Case {
    const char* label;
    std::vector<LegacyTablePatient> rows;
    long live;
  };
  const Case cases[] = {
      {"no rows", {}, 0},
      {"only deleted rows", {Patient("P0000001", true), Patient("P0000002", true)}, 0},
      {"live and deleted rows",
       {Patient("P0000001", false), Patient("P0000002", true), Patient("P0000003", false)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh folder per case keeps one case's table from being counted in the next.
    testing_support::TempDir dir;
    testing_support::WriteLegacyPatientTable(dir.Utf8(""), c.rows);
    // Starting at -1 makes a call that succeeds without writing the count fail the equality check,
    // even for the zero cases.
    long rows = -1;
    std::string error;
    EXPECT_TRUE(kes::CountLiveTableRows(base::Utf8ToWide(dir.Utf8("PATIENTS.DBF")), rows, &error))
        << error;
    EXPECT_EQ(rows, c.live);
  }
}

// A file that is no table is no count; records the header counts but the
// file lost are not counted.
TEST(LegacyTableRowsTest, DamagedFilesAreNoTableOrCountWhatTheyHold) {
  testing_support::TempDir dir;
  testing_support::WriteLegacyPatientTable(
      dir.Utf8(""), {Patient("P0000001", false), Patient("P0000002", false)});
  const fs::path dbf = dir.path() / "PATIENTS.DBF";
  const std::string bytes = testing_support::ReadFile(dbf);
  long rows = -1;
  std::string error;

  EXPECT_FALSE(kes::CountLiveTableRows(base::Utf8ToWide(dir.Utf8("missing.dbf")), rows, &error));
  EXPECT_EQ(error, "the file cannot be read");
  // Every variant overwrites the same file, while `bytes` keeps the intact copy to derive the next
  // one from.
  testing_support::WriteFile(dbf, bytes.substr(0, 20));
  EXPECT_FALSE(kes::CountLiveTableRows(base::Utf8ToWide(dbf.string()), rows, &error));
  EXPECT_EQ(error, "the file is shorter than a table header");
  std::string no_records = bytes;
  no_records[10] = no_records[11] = '\0';  // a record length of 0
  testing_support::WriteFile(dbf, no_records);
  EXPECT_FALSE(kes::CountLiveTableRows(base::Utf8ToWide(dbf.string()), rows, &error));
  EXPECT_EQ(error, "the table header is damaged");

  // The last record cut in half.
  const size_t record_length =
      static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  // The header length is read low byte first from bytes 8 and 9, the same layout as the record
  // length in bytes 10 and 11.
  const size_t header_length =
      static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  // Keeping header_length plus one and a half records leaves the first record whole and the second
  // cut in half, so the count is 1 although the header still claims 2.
  testing_support::WriteFile(dbf, bytes.substr(0, header_length + record_length + record_length / 2));
  EXPECT_TRUE(kes::CountLiveTableRows(base::Utf8ToWide(dbf.string()), rows, &error));
  EXPECT_EQ(rows, 1);
}

}  // namespace
