// A migration with the real server writers: the legacy reader, the migrator,
// the server patient writer and the quarantine history writer over a
// generated archive, against the SQL Server stand-in.

#include <map>
#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <soci/boost-optional.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "kestrel/hvs_db_handler.h"
#include "kestrel/migrator.h"
#include "kestrel/quarantine.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/recording_handlers.h"
#include "kestrel/support/server_test.h"
#include "kestrel/support/synthetic_archive.h"
#include "support/system_separators.h"
#include "kestrel/vandle_db_handler.h"
#include "platform/file_system.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::SyntheticFolderName;
using testing_support::SystemWide;
using testing_support::WithSystemSeparators;

// A LIKE pattern (escape '\') for a stored path below the repository's
// placeholder: `parts` written with '/', which stands for the system's
// separator; its '_' and '%' stay wildcards.
std::string StoredPathPattern(const std::string& parts) {
  const std::string separator = platform::kPathSeparator == L'/' ? "/" : "\\\\";
  std::string pattern = "'\\%ImageRepo\\%";
  for (const char c : "/" + parts) pattern += c == '/' ? separator : std::string(1, c);
  return pattern + "' ESCAPE '\\'";
}

class ServerMigrationTest : public testing_support::ServerTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerTest::SetUp());
    archive_ = testing_support::GenerateArchive(root_.Utf8("Archive"),
                                                root_.Utf8("work/patient.db"), 60);
    fs::create_directories(root_.path() / "Archive/Quarantine");
  }

  // One run as the upgrade manager wires it; the reporter's calls by path.
  std::map<std::wstring, int> Migrate() {
    auto reader = std::make_shared<kes::VandlePatientDbHandler>(root_.Utf8("work/patient.db"),
                                                                base::WideToUtf8(Root()));
    EXPECT_TRUE(reader->Open());
    writer_ = std::make_shared<kes::HvServerPatientDbHandler>(ServerName(), Root());
    auto quarantine = std::make_shared<kes::Quarantine>(ServerName(), Root());
    auto reporter = std::make_shared<testing_support::RecordingReporter>();
    kes::Migrator migrator(Root(), SystemWide(root_, "Archive/Quarantine"), kes::Journal);
    migrator.SetCreator(writer_);
    migrator.SetValidator(reader);
    migrator.SetQuarantineHandler(quarantine);
    migrator.SetReporter(reporter);
    testing_support::ScopedLogCapture log(spdlog::level::info);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(migrator.Run());
    testing::internal::GetCapturedStdout();
    std::map<std::wstring, int> codes;
    for (const auto& call : reporter->calls) codes[call.path] = call.code;
    return codes;
  }

  // As the program makes the archive root: with the system's separators
  // (under Wine the machine folder is named with '/').
  std::wstring Root() const { return SystemWide(root_, "Archive"); }
  static std::string Bucketed(int i) {
    const std::string name = SyntheticFolderName(i);
    return name.substr(0, 1) + ".KXM/" + name;
  }

  testing_support::SyntheticArchive archive_;
  std::shared_ptr<kes::HvServerPatientDbHandler> writer_;
};

TEST_F(ServerMigrationTest, RowsOfAMigratedArchive) {
  Migrate();
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient"), archive_.eligible);
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient_dir"), archive_.eligible);
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient_dir AS D INNER JOIN patient AS P "
                             "ON D.patient_id=P.id WHERE D.path LIKE " +
                                 StoredPathPattern("_.KXM/%") +
                                 " AND D.active=1 AND P.image_repo_id=" +
                                 std::to_string(writer_->repository().id)),
            archive_.eligible);
  EXPECT_EQ(QueryInt("Migration", "SELECT COUNT(*) FROM history"),
            archive_.eligible + archive_.quarantined);
  EXPECT_EQ(QueryInt("Migration", "SELECT COUNT(*) FROM history WHERE status=0"),
            archive_.eligible);
  EXPECT_EQ(QueryInt("Migration", "SELECT COUNT(*) FROM history WHERE status=7 AND "
                                  "patient_dir LIKE " + StoredPathPattern("Quarantine/%")),
            archive_.quarantined);
  EXPECT_EQ(QueryInt("Migration", "SELECT COUNT(*) FROM history WHERE patient_info IS NULL"), 0);

  auto migration = Connect("Migration");
  // A created folder with a photo: its rows name the folder and the moved
  // photo under the placeholder.
  const std::string created = Bucketed(15);
  // soci runs the statement after the expression's temporaries are gone.
  const std::wstring stored_dir = base::Utf8ToWide(WithSystemSeparators("%ImageRepo%/" + created));
  std::wstring uid;
  boost::optional<std::wstring> info;
  *migration << "SELECT qora_repo_uid, patient_info FROM history WHERE patient_dir=:dir",
      soci::use(stored_dir, "dir"), soci::into(uid),
      soci::into(info);
  EXPECT_EQ(uid, writer_->repository().uid);
  ASSERT_TRUE(info);
  EXPECT_EQ(base::WideToUtf8(*info),
            "{\n\t\"birthDate\" : \"1980-01-02\",\n\t\"firstName\" : \"Jane\",\n"
            "\t\"lastName\" : \"Doe\"\n}");
  std::wstring photo;
  *Connect("QORA") << "SELECT P.photo FROM patient AS P INNER JOIN patient_dir AS D ON "
                      "D.patient_id=P.id WHERE D.path=:dir",
      soci::use(stored_dir, "dir"), soci::into(photo);
  EXPECT_EQ(base::WideToUtf8(photo),
            WithSystemSeparators("%ImageRepo%/" + created + "/.data/PQPAT.JPG"));
}

TEST_F(ServerMigrationTest, SecondRunFindsEveryCreatedFolderRegistered) {
  Migrate();
  const std::map<std::wstring, int> second = Migrate();
  int registered = 0;
  for (const auto& entry : second) registered += entry.second == 10 ? 1 : 0;
  EXPECT_EQ(registered, archive_.eligible);
  EXPECT_EQ(second.at(SystemWide(root_, "Archive/" + Bucketed(15))), 10);
  EXPECT_EQ(QueryInt("QORA", "SELECT COUNT(*) FROM patient"), archive_.eligible);
  // Already registered folders get no second history row.
  EXPECT_EQ(QueryInt("Migration", "SELECT COUNT(*) FROM history"),
            archive_.eligible + archive_.quarantined);
}

}  // namespace
