// The table's files are found, and new ones named, in the letter case the
// table already has.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tabulix/table_files.h"

namespace {

TEST(TableFilesTest, NamesFollowTheFilesOnDisk) {
  const struct {
    std::vector<const char*> stored;
    const char* given;
    const char* dbf;
    const char* cdx;
    const char* fpt;
  } kCases[] = {
      {{"PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"}, "PATIENTS.DBF", "PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"},
      {{"PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"}, "patients.dbf", "PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"},
      {{"PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"}, "PATIENTS", "PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"},
      // A memo file still to come takes the letter case of the index.
      {{"PATIENTS.DBF", "PATIENTS.cdx"}, "PATIENTS.DBF", "PATIENTS.DBF", "PATIENTS.cdx", "PATIENTS.fpt"},
      {{"PATIENTS.DBF", "PATIENTS.CDX"}, "PATIENTS.DBF", "PATIENTS.DBF", "PATIENTS.CDX", "PATIENTS.FPT"},
      {{"Patients.dbf", "Patients.cdx"}, "PATIENTS.DBF", "Patients.dbf", "Patients.cdx", "Patients.fpt"},
  };
  for (const auto& c : kCases) {
    testing_support::TempDir dir;
    for (const char* name : c.stored) std::ofstream(dir.Utf8(name)) << name;
    tabulix::TableFiles files = tabulix::FindTableFiles(dir.Utf8(c.given));
    EXPECT_EQ(files.folder, dir.Utf8()) << c.given;
    EXPECT_EQ(files.dbf, dir.Utf8(c.dbf)) << c.given;
    EXPECT_EQ(files.cdx, dir.Utf8(c.cdx)) << c.given;
    EXPECT_EQ(files.fpt, dir.Utf8(c.fpt)) << c.given;
  }
}

// The new files never take a name of the table's own: beside a table
// named "PATIENT2" they are "PATIENT3.*".
TEST(TableFilesTest, ConversionFilesAreNamedInCapitalsAndFoundInAnyCase) {
  const struct {
    const char* table;
    const char* base;
  } kCases[] = {{"PATIENTS.DBF", "PATIENT2"}, {"PATIENT3.DBF", "PATIENT2"}, {"PATIENT2.DBF", "PATIENT3"},
                {"patient2.dbf", "PATIENT3"}, {"Patient2", "PATIENT3"}};
  for (const auto& c : kCases) {
    testing_support::TempDir dir;
    const tabulix::TableFiles table = tabulix::FindTableFiles(dir.Utf8(c.table));
    tabulix::TableFiles files = tabulix::FindConversionFiles(table);
    EXPECT_EQ(files.dbf, dir.Utf8(std::string(c.base) + ".DBF")) << c.table;
    EXPECT_EQ(files.cdx, dir.Utf8(std::string(c.base) + ".CDX")) << c.table;
    EXPECT_EQ(files.fpt, dir.Utf8(std::string(c.base) + ".FPT")) << c.table;
    const std::string stale = std::string(c.base) == "PATIENT2" ? "patient2.cdx" : "patient3.cdx";
    std::ofstream(dir.Utf8(stale)) << "stale";
    EXPECT_EQ(tabulix::FindConversionFiles(table).cdx, dir.Utf8(stale)) << c.table;
  }
}

}  // namespace
