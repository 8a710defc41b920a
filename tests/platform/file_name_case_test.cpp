#include "platform/file_name_case.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using platform::FindEntryIgnoringCase;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FileNameCaseTest, FindsTheNameAsItIsStored) {
  TempDir dir;
  WriteFile(dir.path() / "filedata.txt", "x");
  WriteFile(dir.path() / "PATIENTS.dbf", "x");
  WriteFile(dir.path() / "\xC3\xA9T\xC3\x89.txt", "x");
  boost::filesystem::create_directory(dir.path() / ".Trq_Data");
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {
      {"FILEDATA.TXT", "filedata.txt"},
      {"filedata.txt", "filedata.txt"},
      {"patients.DBF", "PATIENTS.dbf"},
      {".trq_data", ".Trq_Data"},  // folders too
      // Only ASCII letters fold: the accented letters must match exactly.
      {"\xC3\xA9t\xC3\x89.TXT", "\xC3\xA9T\xC3\x89.txt"},
      {"\xC3\x89T\xC3\x89.txt", "\xC3\x89T\xC3\x89.txt"},
      // Not there in any case: the name as asked, for a file still to be made.
      {"PQPAT.JPG", "PQPAT.JPG"},
      {"filedata.tx", "filedata.tx"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindEntryIgnoringCase(dir.Utf8(), c.asked), c.found) << c.asked;
}

TEST(FileNameCaseTest, AnExactMatchWinsOverOtherCases) {
  TempDir dir;
  WriteFile(dir.path() / "a.TXT", "x");
  WriteFile(dir.path() / "A.txt", "x");
  EXPECT_EQ(FindEntryIgnoringCase(dir.Utf8(), "A.txt"), "A.txt");
  EXPECT_EQ(FindEntryIgnoringCase(dir.Utf8(), "a.TXT"), "a.TXT");
}

TEST(FileNameCaseTest, MissingFolderGivesTheNameAsAsked) {
  TempDir dir;
  EXPECT_EQ(FindEntryIgnoringCase(dir.Utf8("none"), "FILEDATA.TXT"), "FILEDATA.TXT");
}

}  // namespace
