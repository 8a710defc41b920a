// The whole road of the patient folders of a generated archive: the legacy
// reader, the migrator or the sanity check, and the report.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "base/code_page.h"
#include "kestrel/check_report.h"
#include "kestrel/migrator.h"
#include "kestrel/sanity_check.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/recording_handlers.h"
#include "kestrel/support/synthetic_archive.h"
#include "support/system_separators.h"
#include "kestrel/upgrade_reporter.h"
#include "kestrel/vandle_db_handler.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::GenerateArchive;
using testing_support::ScopedEnv;
using testing_support::ScopedLogCapture;
using testing_support::SyntheticArchive;
using testing_support::SyntheticFolderName;
using testing_support::SystemUtf8;
using testing_support::SystemWide;
using testing_support::TempDir;

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    tree[it->path().string()] =
        fs::is_directory(it->path()) ? "<dir>" : testing_support::ReadFile(it->path());
  }
  return tree;
}

std::string ReadReport(const std::wstring& path) {
  spdlog::drop("Migration");
  spdlog::drop("Sanity Check");
  return testing_support::ReadFile(base::WideToUtf8(path));
}

bool Contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_.path() / "ProgramData");
    archive_ = GenerateArchive(temp_.Utf8("Archive"), temp_.Utf8("work/patient.db"), 200);
    reader_ = std::make_shared<kes::VandlePatientDbHandler>(temp_.Utf8("work/patient.db"),
                                                            temp_.Utf8("Archive"));
    ASSERT_TRUE(reader_->Open());
  }
  void TearDown() override {
    spdlog::drop("Migration");
    spdlog::drop("Sanity Check");
  }

  template <typename Reporter>
  std::shared_ptr<Reporter> MakeReporter() {
    auto reporter = std::make_shared<Reporter>(0);
    reporter->SetArchiveInfo(temp_.Wide("Archive"), L"TRQ7");
    EXPECT_TRUE(reader_->GetPatientTotalNumber(reporter->patients_in_existing_database));
    return reporter;
  }

  void Run(kes::Migrator& migrator, kes::UpgradeReporter& reporter) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(migrator.Run());
    reporter.Finish(0);
    output_ = testing::internal::GetCapturedStdout();
  }

  TempDir temp_;
  ScopedEnv winhost_{"WINHOST_ROOT", temp_.Utf8()};
  ScopedLogCapture log_{spdlog::level::info};
  SyntheticArchive archive_;
  std::shared_ptr<kes::VandlePatientDbHandler> reader_;
  std::string output_;
};

TEST_F(PipelineTest, SanityCheckOfAGeneratedArchive) {
  const auto before = Snapshot(temp_.path() / "Archive");
  auto reporter = MakeReporter<kes::CheckReport>();
  auto check = std::make_shared<kes::SanityCheck>(temp_.Wide("Archive"), L"", kes::Journal);
  check->SetCreator(std::make_shared<kes::PatientCreator>());
  check->SetValidator(reader_);
  check->SetQuarantineHandler(std::make_shared<kes::QuarantineHandler>());
  check->SetReporter(reporter);
  Run(*check, *reporter);

  EXPECT_EQ(Snapshot(temp_.path() / "Archive"), before);
  EXPECT_EQ(reporter->folders_discovered(), archive_.folders);
  EXPECT_EQ(reporter->folders_migrated(), archive_.eligible);
  EXPECT_EQ(reporter->folders_quarantined(), archive_.quarantined);
  EXPECT_EQ(reporter->folders_ignored(), 0);
  const std::string report = ReadReport(reporter->report_path());
  EXPECT_TRUE(Contains(report, "Total patients in existing database: " +
                                   std::to_string(archive_.live_patients)));
  EXPECT_TRUE(Contains(report, "Eligible for migration: " + std::to_string(archive_.eligible)));
  EXPECT_TRUE(Contains(report, "To be quarantined: " + std::to_string(archive_.quarantined)));
  EXPECT_TRUE(Contains(report, "Status: Patient in collision, Path: " +
                                   SystemUtf8(temp_, "Archive/C.KXM/" + SyntheticFolderName(2))));
  EXPECT_TRUE(Contains(report, "Sanity Check End"));
  EXPECT_TRUE(Contains(output_, "\r200/200 folder(s) processed"));
}

TEST_F(PipelineTest, MigrationQuarantinesFailedFoldersAndWritesTheReport) {
  fs::create_directories(temp_.path() / "Archive/Quarantine");
  auto reporter = MakeReporter<kes::UpgradeReporter>();
  auto creator = std::make_shared<testing_support::RecordingCreator>();
  auto quarantine = std::make_shared<testing_support::RecordingQuarantineHandler>();
  auto migrator = std::make_shared<kes::Migrator>(
      temp_.Wide("Archive"), SystemWide(temp_, "Archive/Quarantine"), kes::Journal);
  migrator->SetCreator(creator);
  migrator->SetValidator(reader_);
  migrator->SetQuarantineHandler(quarantine);
  migrator->SetReporter(reporter);
  Run(*migrator, *reporter);

  // Every collision folder, and nothing else, lies in quarantine.
  std::vector<std::string> quarantined;
  for (fs::directory_iterator it(temp_.path() / "Archive/Quarantine"), end; it != end; ++it) {
    quarantined.push_back(it->path().filename().string());
  }
  EXPECT_EQ(static_cast<int>(quarantined.size()), archive_.quarantined);
  EXPECT_TRUE(fs::exists(temp_.path() / "Archive/Quarantine" / SyntheticFolderName(2)));
  EXPECT_FALSE(fs::exists(temp_.path() / "Archive/C.KXM" / SyntheticFolderName(2)));

  // Created folders have their photo in ".data"; every handled folder has its
  // history call, the empty ones none.
  const std::string created_with_photo = SyntheticFolderName(3 * 5);
  EXPECT_TRUE(fs::exists(temp_.path() / "Archive" / (created_with_photo.substr(0, 1) + ".KXM") /
                         created_with_photo / ".data/PQPAT.JPG"));
  EXPECT_EQ(static_cast<int>(creator->created.size()), archive_.eligible);
  EXPECT_EQ(static_cast<int>(quarantine->calls.size()), archive_.eligible + archive_.quarantined);

  const std::string report = ReadReport(reporter->report_path());
  EXPECT_TRUE(Contains(report, "Successfully migrated: " + std::to_string(archive_.eligible)));
  EXPECT_TRUE(Contains(report, "In quarantine: " + std::to_string(archive_.quarantined)));
  const std::string moved = SystemUtf8(temp_, "Archive/Quarantine/" + SyntheticFolderName(2));
  EXPECT_TRUE(Contains(report, "Status: Patient in collision, Path: " + moved +
                                   ", Patient: {LastName: Doe, FirstName: Jane, BirthDate: "
                                   "1980-01-02, PatientID: " +
                                   SyntheticFolderName(2) + "}."));
  EXPECT_TRUE(Contains(report, "Migration End"));
  EXPECT_TRUE(log_.HasLine("INFO", "Rename patient folder from [", "Quarantine"));
}

}  // namespace
