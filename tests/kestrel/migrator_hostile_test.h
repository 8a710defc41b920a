#pragma once

// The migrator on archives built to be hostile: a temporary archive with a
// quarantine folder, the migrator's collaborators recording their calls.

#include <map>
#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/migrator.h"
#include "kestrel/sanity_check.h"
#include "kestrel/support/recording_handlers.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace kestrel_testing {

inline std::string FileData(const std::string& numero) {
  return "[Patient file]\r\nNUMERO=" + numero + "\r\nNOM=Doe\r\nPRENOM=Jane\r\n";
}

class HostileArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { boost::filesystem::create_directories(Fs("Quarantine")); }

  boost::filesystem::path Fs(const std::string& relative) const { return temp_.path() / "Archive" / relative; }
  // A path as the migrator reports it, its parts joined with the system's
  // separator.
  std::wstring Path(const std::string& relative) const {
    return testing_support::SystemWide(temp_, "Archive/" + relative);
  }

  // A patient folder with an image, so that it is never empty.
  void MakePatientFolder(const std::string& relative) {
    testing_support::WriteFile(Fs(relative + "/img.dcm"), "dicom");
  }

  // A migration, or with `check` a sanity check, which moves nothing.
  bool Run(int data_type, bool check = false) {
    std::unique_ptr<kes::Migrator> migrator;
    if (check) {
      migrator = std::make_unique<kes::SanityCheck>(temp_.Wide("Archive"), L"", data_type);
    } else {
      migrator = std::make_unique<kes::Migrator>(temp_.Wide("Archive"), Path("Quarantine"), data_type);
    }
    migrator->SetCreator(creator_);
    migrator->SetValidator(validator_);
    migrator->SetQuarantineHandler(quarantine_);
    migrator->SetReporter(reporter_);
    testing::internal::CaptureStdout();
    const bool ok = migrator->Run();
    output_ = testing::internal::GetCapturedStdout();
    unfinished_ = migrator->unfinished_folders();
    return ok;
  }

  // The run's only folder was reported with 1 and stays where it is, for
  // the next run.
  void ExpectLeftForNextRun(const std::string& relative) const {
    ASSERT_EQ(reporter_->calls.size(), 1u);
    EXPECT_EQ(reporter_->calls[0].code, 1);
    EXPECT_EQ(reporter_->calls[0].path, Path(relative));
    EXPECT_FALSE(reporter_->calls[0].patient);
    EXPECT_TRUE(quarantine_->calls.empty());
    EXPECT_TRUE(boost::filesystem::exists(Fs(relative + "/img.dcm")));
    EXPECT_TRUE(boost::filesystem::is_empty(Fs("Quarantine")));
    EXPECT_EQ(unfinished_, 1);
  }

  // The reported code of each path.
  std::map<std::wstring, int> Reported() const {
    std::map<std::wstring, int> codes;
    for (const testing_support::HandlerCall& call : reporter_->calls) codes[call.path] = call.code;
    return codes;
  }

  testing_support::TempDir temp_;
  std::shared_ptr<testing_support::RecordingValidator> validator_ = std::make_shared<testing_support::RecordingValidator>();
  std::shared_ptr<testing_support::RecordingCreator> creator_ = std::make_shared<testing_support::RecordingCreator>();
  std::shared_ptr<testing_support::RecordingQuarantineHandler> quarantine_ =
      std::make_shared<testing_support::RecordingQuarantineHandler>();
  std::shared_ptr<testing_support::RecordingReporter> reporter_ = std::make_shared<testing_support::RecordingReporter>();
  std::string output_;
  int unfinished_ = 0;
};

}  // namespace kestrel_testing
