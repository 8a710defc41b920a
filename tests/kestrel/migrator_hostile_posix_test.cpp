// The migrator on archives built to be hostile in the ways only Linux lets
// a test build: folders and files that cannot be read, files that are no
// files (FIFOs, links to devices), links out of the archive, names that are
// no UTF-8.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "kestrel/migrator.h"
#include "kestrel/migrator_hostile_test.h"
#include "kestrel/patient_file.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/recording_handlers.h"
#include "kestrel/support/unprivileged.h"
#include "support/temp_dir.h"

namespace {

using kestrel_testing::FileData;
using kestrel_testing::HostileArchiveTest;
namespace fs = boost::filesystem;
using testing_support::ScopedLogCapture;
using testing_support::WriteFile;
using testing_support::ScopedUnprivileged;

// A bucket that cannot be listed is named in the report, and the run goes
// on with the other buckets; its folders are left for the next run.
TEST_F(HostileArchiveTest, BucketThatCannotBeListedIsReported) {
  MakePatientFolder("A.KXM/A1");
  WriteFile(Fs("A.KXM/A1/FILEDATA.TXT"), FileData("A1"));
  MakePatientFolder("B.KXM/B1");
  fs::permissions(Fs("B.KXM"), fs::no_perms);
  ScopedLogCapture log;
  {
    ScopedUnprivileged nobody(temp_.path() / "Archive");
    if (!nobody.ready()) GTEST_SKIP() << nobody.unreachable();
    ASSERT_TRUE(Run(kes::FileData));
  }
  fs::permissions(Fs("B.KXM"), fs::owner_all);
  EXPECT_EQ(Reported(), (std::map<std::wstring, int>{{Path("A.KXM/A1"), 0}, {Path("B.KXM"), 1}}));
  EXPECT_TRUE(quarantine_->calls.size() == 1u && quarantine_->calls[0].path == Path("A.KXM/A1"));
  EXPECT_TRUE(log.HasLine("ERROR", "List bucket folder failed. path:" + temp_.Utf8("Archive/B.KXM"),
                          "Permission denied"));
  EXPECT_TRUE(fs::exists(Fs("B.KXM/B1/img.dcm")));
  EXPECT_EQ(unfinished_, 1);
}

// An archive root that cannot be listed is a failed run: no folder is
// handled and the root is named in the report.
TEST_F(HostileArchiveTest, RootThatCannotBeListedFailsTheRun) {
  MakePatientFolder("A.KXM/A1");
  fs::permissions(Fs(""), fs::owner_exe);
  ScopedLogCapture log;
  bool ok = true;
  {
    ScopedUnprivileged nobody(temp_.path() / "Archive");
    if (!nobody.ready()) GTEST_SKIP() << nobody.unreachable();
    ok = Run(kes::Journal);
  }
  fs::permissions(Fs(""), fs::owner_all);
  EXPECT_FALSE(ok);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(Reported(), (std::map<std::wstring, int>{{temp_.Wide("Archive"), 1}}));
  EXPECT_TRUE(validator_->asked.empty());
  EXPECT_TRUE(log.HasLine("ERROR", "List archive root failed.", "Permission denied"));
}

// A "FILEDATA.TXT" that the system will not hand out says nothing about
// the patient, whichever data type reads it: the folder is reported with 1
// and stays where it is. The file is locked away by its rights.
class UnreadableFileDataTest : public HostileArchiveTest, public testing::WithParamInterface<int> {};

TEST_P(UnreadableFileDataTest, FileDataLockedAwayByItsRightsLeavesTheFolderInPlace) {
  MakePatientFolder("P.KXM/P1");
  WriteFile(Fs("P.KXM/P1/FILEDATA.TXT"), FileData("P1"));
  fs::permissions(Fs("P.KXM/P1/FILEDATA.TXT"), fs::no_perms);
  ScopedLogCapture log;
  {
    ScopedUnprivileged nobody(temp_.path() / "Archive");
    if (!nobody.ready()) GTEST_SKIP() << nobody.unreachable();
    ASSERT_TRUE(Run(GetParam()));
  }

  ExpectLeftForNextRun("P.KXM/P1");
  EXPECT_TRUE(log.HasLine(
      "ERROR", "Cannot read FILEDATA.TXT. path:" + temp_.Utf8("Archive/P.KXM/P1/FILEDATA.TXT"),
      "Permission denied"));
}

INSTANTIATE_TEST_SUITE_P(DataTypes, UnreadableFileDataTest, testing::Values(kes::FileData, kes::Journal),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == kes::FileData ? "FileData" : "Journal");
                         });

// What only Linux lets lie in the place of "FILEDATA.TXT": each is refused
// without being read (no hang on a FIFO, no endless device, no file outside
// the archive), quarantined with 4 and logged with its reason; a link that
// stays inside the archive is read.
TEST_F(HostileArchiveTest, FileDataThatIsAFifoOrALinkIsReadOnlyInsideTheArchive) {
  WriteFile(temp_.path() / "outside/FILEDATA.TXT", FileData("P3"));
  const struct {
    const char* folder;
    std::function<void(const fs::path&)> make;
    const char* reason;
  } cases[] = {
      {"P1", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
       "not a regular file"},
      {"P2", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "a link to /dev/zero"},
      {"P3",
       [this](const fs::path& f) {
         fs::create_symlink(temp_.path() / "outside/FILEDATA.TXT", f);
       },
       "outside"},
  };
  for (const auto& c : cases) {
    MakePatientFolder(std::string("P.KXM/") + c.folder);
    c.make(Fs(std::string("P.KXM/") + c.folder + "/FILEDATA.TXT"));
  }
  MakePatientFolder("P.KXM/P6");
  WriteFile(Fs("P.KXM/P6/old/data.txt"), FileData("P6"));
  fs::create_symlink("old/data.txt", Fs("P.KXM/P6/FILEDATA.TXT"));

  ScopedLogCapture log;
  ASSERT_TRUE(Run(kes::FileData));

  std::map<std::wstring, int> expected{{Path("P.KXM/P6"), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    expected[Path(std::string("Quarantine/") + c.folder)] = 4;
    EXPECT_TRUE(log.HasLine("WARN", std::string("FILEDATA.TXT not read. path:") +
                                        temp_.Utf8(std::string("Archive/P.KXM/") + c.folder),
                            c.reason));
  }
  EXPECT_EQ(Reported(), expected);
  EXPECT_EQ(quarantine_->calls.size(), 4u);
  ASSERT_EQ(creator_->created.size(), 1u);
  EXPECT_EQ(creator_->created[0].patient->dicom_patient_id, L"P6");
}

// A name that is no UTF-8 cannot be given to the handlers as it is: the
// folder is reported with 1 under its name with the bytes shown escaped,
// and neither moved nor handled; the other folders are not disturbed.
TEST_F(HostileArchiveTest, FolderNamesThatAreNoUtf8AreReportedNotActedOn) {
  MakePatientFolder("P.KXM/P\xff" "1");
  MakePatientFolder("P.KXM/P2");
  WriteFile(Fs("P.KXM/P2/FILEDATA.TXT"), FileData("P2"));
  MakePatientFolder("X\xc3(.KXM/X1");  // a bucket name cut off in the middle
  fs::create_directories(Fs("Misc\xed\xa0\x80"));  // an encoded surrogate

  ScopedLogCapture log;
  ASSERT_TRUE(Run(kes::FileData));

  EXPECT_EQ(Reported(), (std::map<std::wstring, int>{{Path("P.KXM/P\\xff1"), 1},
                                                      {Path("P.KXM/P2"), 0},
                                                      {Path("X\\xc3(.KXM"), 1},
                                                      {Path("Misc\\xed\\xa0\\x80"), 1}}));
  ASSERT_EQ(quarantine_->calls.size(), 1u);
  ASSERT_EQ(creator_->created.size(), 1u);
  EXPECT_TRUE(fs::exists(Fs("P.KXM/P\xff" "1/img.dcm")));
  EXPECT_TRUE(fs::exists(Fs("X\xc3(.KXM/X1/img.dcm")));
  EXPECT_TRUE(fs::is_empty(Fs("Quarantine")));
  EXPECT_TRUE(log.HasLine("ERROR", "path:" + temp_.Utf8("Archive/P.KXM/P\\xff1"),
                          "The name is not valid UTF-8."));
}

}  // namespace
