#include "kestrel/archive_rules.h"

#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/common.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/special_file.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedLogCapture;
using testing_support::SystemUtf8;
using testing_support::SystemWide;
using testing_support::TempDir;
using testing_support::WriteFile;

// Makes the entries under the folder: a name ending in '/' is a folder,
// any other name a file.
void MakeEntries(const fs::path& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir);
  for (const std::string& name : names) {
    if (!name.empty() && name.back() == '/') {
      fs::create_directories(dir / name);
    } else {
      WriteFile(dir / name, "x");
    }
  }
}

struct VersionCase {
  std::vector<std::string> entries;
  int version;
};

TEST(GetTrqVersionTest, FromTheLegacyFilesInTheRoot) {
  const VersionCase cases[] = {
      {{".trq_data/", ".trq_data/.version_4.4/", "PATIENTS.DBF"}, kes::kTrq8},
      {{".trq_data/", ".trq_data/.version_4.4"}, kes::kTrq8},
      {{".trq_data/"}, kes::kTrq7},
      {{".trq_data"}, kes::kTrq7},  // only existence counts, a file too
      {{".trq_data/", "PATIENTS.DBF"}, kes::kTrq7InVrdFormat},
      {{"PATIENTS.DBF"}, kes::kVrd},
      {{"patients.dbf"}, kes::kVrd},  // the archive's file system ignores case
      {{".TRQ_DATA/", ".TRQ_DATA/.VERSION_4.4/"}, kes::kTrq8},
      {{"notes.txt"}, kes::kUnknownVersion},
  };
  for (const VersionCase& c : cases) {
    TempDir root;
    MakeEntries(root.path(), c.entries);
    ScopedLogCapture log;
    EXPECT_EQ(kes::GetTrqVersion(root.Wide()), c.version) << c.entries.front();
    EXPECT_EQ(log.Text(), "");
  }
}

TEST(GetTrqVersionTest, MissingRootIsLogged) {
  TempDir root;
  ScopedLogCapture log;
  EXPECT_EQ(kes::GetTrqVersion(root.Wide("missing")), kes::kUnknownVersion);
  EXPECT_TRUE(log.HasLine("ERROR", "Path is not existed: " + root.Utf8("missing") + "."));
}

struct QoraCase {
  std::string name;
  std::vector<std::string> entries;
  bool qora;
};

TEST(IsQoraPatientFolderTest, NameAndTrqDataSubfolder) {
  const std::string name20 = "abcdefghij0123456789";
  const QoraCase cases[] = {
      {name20, {".trq_data/"}, true},
      {name20, {".TRQ_DATA/"}, true},
      {name20, {"a.jpg", ".trq_data/"}, true},
      {name20, {".trq_data"}, false},  // a file of that name
      {name20, {}, false},
      {name20.substr(1), {".trq_data/"}, false},
      {"abcdefghij-123456789", {".trq_data/"}, false},
  };
  for (const QoraCase& c : cases) {
    TempDir root;
    MakeEntries(root.path() / c.name, c.entries);
    EXPECT_EQ(kes::IsQoraPatientFolder(root.Wide(c.name)), c.qora) << c.name;
  }
  TempDir root;
  WriteFile(root.path() / name20, "not a folder");
  EXPECT_FALSE(kes::IsQoraPatientFolder(root.Wide(name20)));
}

struct EmptyCase {
  std::vector<std::string> entries;
  bool allow_file_data;
  bool empty;
};

TEST(IsEmptyPatientDirTest, OnlyIgnorableEntries) {
  const std::vector<std::string> side = {"Thumbs.db", "PQPAT.JPG", "scan.log", "BMP/"};
  auto with = [&side](std::vector<std::string> more) {
    more.insert(more.end(), side.begin(), side.end());
    return more;
  };
  const EmptyCase cases[] = {
      {{}, false, true},
      {side, false, true},
      {with({"bmp/"}), false, false},  // "^BMP$" is case-sensitive
      {with({"PQPAT.jpg"}), false, true},
      {with({"pqpat.jpg"}), false, false},
      {with({"THUMBS.DB", "wmpatient.txt"}), false, true},  // fixed names ignore case
      {with({"photo.XML"}), false, false},
      {with({"a.xml.bak"}), false, false},
      {with({"a.xml", "b.zfr", "c.mht", "d.guid", "e.analysis", "f.ddb", "g.icx"}), false, true},
      {with({"CopyStorage/", "JPG/", "PNG/", ".trq_data/"}), false, true},
      {with({"FILEDATA.TXT"}), false, false},
      {with({"FILEDATA.TXT"}), true, true},
      {with({"filedata.txt"}), true, false},
      {with({"image001.dcm"}), true, false},
  };
  for (const EmptyCase& c : cases) {
    TempDir root;
    MakeEntries(root.path() / "P1", c.entries);
    EXPECT_EQ(kes::IsEmptyPatientDir(root.Wide("P1"), c.allow_file_data), c.empty)
        << c.entries.front() << " allow=" << c.allow_file_data;
  }
}

TEST(IsEmptyPatientDirTest, AMissingFolderOrAFileIsNotEmpty) {
  TempDir root;
  WriteFile(root.path() / "file", "x");
  EXPECT_FALSE(kes::IsEmptyPatientDir(root.Wide("missing"), true));
  EXPECT_FALSE(kes::IsEmptyPatientDir(root.Wide("file"), true));
}

struct StoreOnlyCase {
  std::vector<std::string> entries;
  std::string found;  // the folder the legacy store alone names, or none
};

TEST(FindBucketFolderWithoutFileDataTest, OnlyABucketsFolderWithContentAndNoFileData) {
  const StoreOnlyCase cases[] = {
      {{"P.KXM/P1/FILEDATA.TXT", "P.KXM/P1/a.dcm"}, ""},
      {{"P.KXM/P1/filedata.txt", "P.KXM/P1/a.dcm"}, ""},  // a fixed name, found in any case
      {{"P.KXM/P1/Thumbs.db", "P.KXM/P1/BMP/"}, ""},      // nothing worth migrating
      {{"P.KXM/P1/"}, ""},
      {{"P.KXM/a.dcm", "P0000001/a.dcm", "Quarantine/P1/a.dcm", "PX.KXM/P1/a.dcm"}, ""},
      {{"P.KXM/P1/FILEDATA.TXT", "q.kxm/Q1/a.dcm"}, "q.kxm/Q1"},
      {{"P.KXM/P1/scans/"}, "P.KXM/P1"},
  };
  for (const StoreOnlyCase& c : cases) {
    TempDir root;
    MakeEntries(root.path(), c.entries);
    std::wstring folder;
    EXPECT_EQ(kes::FindBucketFolderWithoutFileData(root.Wide(), folder), !c.found.empty())
        << c.entries.front();
    EXPECT_EQ(folder, c.found.empty() ? L"" : SystemWide(root, c.found)) << c.entries.front();
  }
}

// A bucket and a patient folder that links lead out of the archive to are
// none of its own.
TEST(FindBucketFolderWithoutFileDataTest, FoldersLinkedFromOutsideAreNotTheArchives) {
  TempDir outside;
  MakeEntries(outside.path(), {"P.KXM/P1/a.dcm", "P2/a.dcm"});
  TempDir root;
  MakeEntries(root.path(), {"Q.KXM/"});
  if (!testing_support::MakeLink(outside.path() / "P.KXM", root.path() / "P.KXM") ||
      !testing_support::MakeLink(outside.path() / "P2", root.path() / "Q.KXM/P2")) {
    GTEST_SKIP() << "no links on this system";
  }
  std::wstring folder;
  EXPECT_FALSE(kes::FindBucketFolderWithoutFileData(root.Wide(), folder));
  EXPECT_EQ(folder, L"");
}

TEST(IgnorableNamesTest, ListsAreComplete) {
  EXPECT_EQ(kes::kIgnorableFolderPatterns.size(), 5u);
  EXPECT_EQ(kes::kIgnorableFilePatterns.size(), 9u);
  EXPECT_EQ(kes::kIgnorableFileNames.size(), 13u);
  EXPECT_TRUE(kes::IsIgnorableFile(L"restorepellampan.DAT"));
  EXPECT_TRUE(kes::IsIgnorableFile(L"contextauto"));
  EXPECT_FALSE(kes::IsIgnorableFile(L"contextauto.bak"));
  EXPECT_FALSE(kes::IsIgnorableFolder(L"CopyStorage2"));
}

TEST(GetPatientDataDirTest, CreatesOrReusesTheDataFolder) {
  TempDir root;
  fs::create_directories(root.path() / "P1");
  EXPECT_EQ(kes::GetPatientDataDir(root.Wide("P1")), SystemWide(root, "P1/.data"));
  EXPECT_TRUE(fs::is_directory(root.path() / "P1/.data"));
  WriteFile(root.path() / "P1/.data/keep", "1");
  EXPECT_EQ(kes::GetPatientDataDir(root.Wide("P1")), SystemWide(root, "P1/.data"));
  EXPECT_TRUE(fs::exists(root.path() / "P1/.data/keep"));

  WriteFile(root.path() / "P2/.data", "a file");
  EXPECT_EQ(kes::GetPatientDataDir(root.Wide("P2")), SystemWide(root, "P2/.data"));
}

TEST(GetPatientDataDirTest, FailureIsLoggedAndEmpty) {
  TempDir root;
  WriteFile(root.path() / "P1", "a file, not a folder");
  ScopedLogCapture log;
  EXPECT_EQ(kes::GetPatientDataDir(root.Wide("P1")), L"");
  EXPECT_TRUE(log.HasLine("ERROR", "Failed to create patient data dir. PatientDataDir: " +
                                       SystemUtf8(root, "P1/.data")));
}

}  // namespace
