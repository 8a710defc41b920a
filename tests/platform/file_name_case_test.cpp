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
      {"\xC3\xA9t\xC3\x89.TXT", "\xC3\xA9T\xC3\x89.txt"},
      // Not there in any case: the name as asked, for a file still to be made.
      {"PQPAT.JPG", "PQPAT.JPG"},
      {"filedata.tx", "filedata.tx"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindEntryIgnoringCase(dir.Utf8(), c.asked), c.found) << c.asked;
}

// The Linux stand-in folds ASCII letters only; Windows' file system folds
// the others as well.
TEST(FileNameCaseTest, OnlyAsciiLettersFold) {
  TempDir dir;
  WriteFile(dir.path() / "\xC3\xA9T\xC3\x89.txt", "x");
  EXPECT_EQ(FindEntryIgnoringCase(dir.Utf8(), "\xC3\x89T\xC3\x89.txt"), "\xC3\x89T\xC3\x89.txt");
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

// Whether the found name is there is what a stat of it says: a link counts
// when what it points to exists, whatever case its name has.
TEST(FileNameCaseTest, SaysWhetherTheFoundEntryExists) {
  TempDir dir;
  namespace fs = boost::filesystem;
  WriteFile(dir.path() / "pqpat.jpg", "x");
  WriteFile(dir.path() / "FILEDATA.TXT", "x");
  fs::create_directory(dir.path() / ".Trq_Data");
  fs::create_symlink(dir.path() / "FILEDATA.TXT", dir.path() / "link.txt");
  fs::create_symlink(dir.path() / "gone", dir.path() / "Dangling.txt");
  const struct {
    const char* asked;
    const char* found;
    bool exists;
  } cases[] = {
      {"FILEDATA.TXT", "FILEDATA.TXT", true},  {"PQPAT.JPG", "pqpat.jpg", true},
      {".trq_data", ".Trq_Data", true},        {"LINK.TXT", "link.txt", true},
      {"link.txt", "link.txt", true},          {"Dangling.txt", "Dangling.txt", false},
      {"DANGLING.TXT", "Dangling.txt", false}, {"none.txt", "none.txt", false},
  };
  for (const auto& c : cases) {
    std::string found = "stale";
    EXPECT_EQ(platform::FindExistingEntryIgnoringCase(dir.Utf8(), c.asked, found), c.exists)
        << c.asked;
    EXPECT_EQ(found, c.found) << c.asked;
  }
  std::string found;
  EXPECT_FALSE(platform::FindExistingEntryIgnoringCase(dir.Utf8("none"), "A.TXT", found));
  EXPECT_EQ(found, "A.TXT");
}

}  // namespace
