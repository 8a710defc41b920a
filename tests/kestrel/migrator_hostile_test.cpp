// The migrator on archives built to be hostile, as a practice's archive can
// be after years on a file server: files gone between a folder's listing
// and their read, folders and oversized files where "FILEDATA.TXT" belongs.
// Nothing is skipped in silence, nothing is read that must not be, and
// nothing is done to a path that does not exist.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/migrator.h"
#include "kestrel/migrator_hostile_test.h"
#include "kestrel/patient_file.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/recording_handlers.h"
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
}  // namespace
