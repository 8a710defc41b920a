// The migrator on archives built to be hostile, as a practice's archive can
// be after years on a file server: files gone between a folder's listing
// and their read, folders and oversized files where "FILEDATA.TXT" belongs,
// links that lead out of the archive.
// Nothing is skipped in silence, nothing is read that must not be, and
// nothing is done to a path that does not exist.

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/migrator.h"
#include "kestrel/migrator_hostile_test.h"
#include "kestrel/patient_file.h"
#include "kestrel/support/file_tree.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/recording_handlers.h"
#include "kestrel/support/special_file.h"
#include "support/sample_tree.h"
#include "support/system_error_texts.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

using kestrel_testing::FileData;
using kestrel_testing::HostileArchiveTest;
namespace fs = boost::filesystem;
using testing_support::HandlerCall;
using testing_support::RecordingCreator;
using testing_support::RecordingQuarantineHandler;
using testing_support::RecordingReporter;
using testing_support::RecordingValidator;
using testing_support::ScopedLogCapture;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::SystemUtf8;
using testing_support::SystemWide;

// A "FILEDATA.TXT" that is gone between the folder's listing and its read
// says nothing about the patient: the folder is reported with 1 and stays
// where it is, for the next run. (A file locked away by its rights: migrator_hostile_posix_test.)
TEST_F(HostileArchiveTest, FileDataThatCannotBeReadLeavesTheFolderInPlace) {
  MakePatientFolder("P.KXM/P1");
  WriteFile(Fs("P.KXM/P1/FILEDATA.TXT"), FileData("P1"));
  validator_->on_get_patient = [this](const std::wstring&) {
    fs::remove(Fs("P.KXM/P1/FILEDATA.TXT"));
  };
  ScopedLogCapture log;
  ASSERT_TRUE(Run(kes::Journal));

  ExpectLeftForNextRun("P.KXM/P1");
  EXPECT_TRUE(log.HasLine("ERROR",
                          "Cannot read FILEDATA.TXT. path:" +
                              SystemUtf8(temp_, "Archive/P.KXM/P1/FILEDATA.TXT"),
                          testing_support::FileNotFoundText()))
      << log.Text();
}

// What may lie in the place of "FILEDATA.TXT" on any system: each is
// refused without being read, quarantined with 4 and logged with its
// reason. (FIFOs, links and devices: migrator_hostile_posix_test.)
TEST_F(HostileArchiveTest, FileDataThatIsNoFileInsideTheArchiveIsRefused) {
  std::string huge = FileData("P5");
  huge.resize(kes::kMaxPatientFileBytes + 1, ';');
  const struct {
    const char* folder;
    std::function<void(const fs::path&)> make;
    const char* reason;
  } cases[] = {
      {"P4", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
      {"P5", [&huge](const fs::path& f) { WriteFile(f, huge); }, "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    MakePatientFolder(std::string("P.KXM/") + c.folder);
    c.make(Fs(std::string("P.KXM/") + c.folder + "/FILEDATA.TXT"));
  }
  MakePatientFolder("P.KXM/P6");
  WriteFile(Fs("P.KXM/P6/FILEDATA.TXT"), FileData("P6"));

  ScopedLogCapture log;
  ASSERT_TRUE(Run(kes::FileData));

  std::map<std::wstring, int> expected{{Path("P.KXM/P6"), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    expected[Path(std::string("Quarantine/") + c.folder)] = 4;
    EXPECT_TRUE(log.HasLine("WARN", std::string("FILEDATA.TXT not read. path:") +
                                        SystemUtf8(temp_, std::string("Archive/P.KXM/") + c.folder),
                            c.reason))
        << log.Text();
  }
  EXPECT_EQ(Reported(), expected);
  EXPECT_EQ(quarantine_->calls.size(), 3u);
  ASSERT_EQ(creator_->created.size(), 1u);
  EXPECT_EQ(creator_->created[0].patient->dicom_patient_id, L"P6");
}

// Links in the archive, in a migration and in a check alike. A bucket or a
// patient folder reached through a link that leads out of the archive is
// reported with 1 and nothing below it is read, moved or registered; a photo
// reached through one is not taken, the patient goes without it and the
// link stays. A link that stays inside keeps its folder and photo the
// archive's. (A link is a junction on Windows, where a file can be linked
// only with the rights to make symbolic links.)
class LinkOutOfTheArchiveTest : public HostileArchiveTest, public testing::WithParamInterface<bool> {
 protected:
  // A patient folder whose "FILEDATA.TXT" says it has a photo.
  void MakePatientWithPhoto(const fs::path& folder, const std::string& numero) {
    WriteFile(folder / "img.dcm", "dicom");
    WriteFile(folder / "FILEDATA.TXT", FileData(numero) + "PHOTO=1\r\n");
  }
};

TEST_P(LinkOutOfTheArchiveTest, NothingOutsideIsReadMovedOrRegistered) {
  const fs::path outside = temp_.path() / "outside";
  MakePatientWithPhoto(outside / "bucket/O1", "O1");
  WriteFile(outside / "bucket/O1/PQPAT.JPG", "photo O1");
  MakePatientWithPhoto(outside / "O2", "O2");
  WriteFile(outside / "photos/PQPAT.JPG", "photo P3");
  WriteFile(outside / "pqpat.jpg", "photo P4");
  MakePatientWithPhoto(Fs("P.KXM/P3"), "P3");
  MakePatientWithPhoto(Fs("P.KXM/P4"), "P4");
  // A hidden folder at the root is passed over: only its link reaches it.
  MakePatientWithPhoto(Fs(".store/L1"), "L1");
  WriteFile(Fs(".store/L1/PQPAT.JPG"), "photo L1");
  const std::map<std::string, std::string> outside_before = testing_support::ReadTree(outside);

  const struct {
    const char* link;  // below the archive
    fs::path target;
    const char* reported;
    int code;
    const char* logged;  // where the link leads, outside
  } rows[] = {
      {"7.KXM", outside / "bucket", "7.KXM", 1, "outside/bucket"},
      {"P.KXM/O2", outside / "O2", "P.KXM/O2", 1, "outside/O2"},
      {"P.KXM/P3/.data", outside / "photos", "P.KXM/P3", 0, "outside/photos/PQPAT.JPG"},
      {"P.KXM/P4/PQPAT.JPG", outside / "pqpat.jpg", "P.KXM/P4", 0, "outside/pqpat.jpg"},
      {"L.KXM", Fs(".store"), "L.KXM/L1", 0, nullptr},
  };
  std::map<std::wstring, int> expected;
  std::vector<bool> made;
  for (const auto& row : rows) {
    made.push_back(testing_support::MakeLink(row.target, Fs(row.link)));
    if (!made.back() && fs::is_directory(row.target)) {
      GTEST_SKIP() << "this system makes no link to a folder here";
    }
    if (!made.back()) std::cout << "[   NOTE   ] no link to a file made at " << row.link << "\n";
    expected[Path(row.reported)] = row.code;
  }
  const bool check = GetParam();

  ScopedLogCapture log;
  ASSERT_TRUE(Run(kes::Journal, check));

  EXPECT_EQ(Reported(), expected);
  EXPECT_EQ(testing_support::ReadTree(outside), outside_before);
  EXPECT_TRUE(fs::is_empty(Fs("Quarantine")));
  // Only the archive's own folders were looked up and registered, and a
  // photo was taken only from inside.
  const std::map<std::wstring, std::wstring> photos_expected{
      {Path("P.KXM/P3"), L""},
      {Path("P.KXM/P4"), L""},
      {Path("L.KXM/L1"), Path(check ? "L.KXM/L1/PQPAT.JPG" : "L.KXM/L1/.data/PQPAT.JPG")}};
  std::map<std::wstring, std::wstring> photos;
  for (const HandlerCall& call : creator_->created) photos[call.path] = call.patient->photo;
  EXPECT_EQ(photos, photos_expected);
  EXPECT_EQ(std::set<std::wstring>(validator_->asked.begin(), validator_->asked.end()),
            (std::set<std::wstring>{Path("P.KXM/P3"), Path("P.KXM/P4"), Path("L.KXM/L1")}));
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(rows[i].link);
    if (!made[i]) continue;
    EXPECT_TRUE(testing_support::Exists(Fs(rows[i].link)));
    if (rows[i].logged == nullptr) continue;
    EXPECT_TRUE(log.HasLine("WARN", SystemUtf8(temp_, std::string("Archive/") + rows[i].link),
                            testing_support::WithSystemSeparators(rows[i].logged) +
                                ", outside the archive"))
        << log.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, LinkOutOfTheArchiveTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Check" : "Migration");
                         });

}  // namespace
