/*
 * Drives kes::Migrator, and kes::SanityCheck, over archive trees built on disk in temporary
 * folders. Recording creator, validator, quarantine handler and reporter objects are wired in
 * through the Set* calls, and each test checks what every folder is reported as, which handlers
 * saw it, where it ends up on disk, and what is logged or printed. The MigratorTest fixture
 * creates an Archive root with a Quarantine folder, Make wires the fixture's shared recorders into
 * a new migrator, and Run captures stdout so the progress line can be examined. Table-driven tests
 * build their own TempDir and recorders for each row, so every case starts from an empty tree and
 * empty recordings. A migrator without a reporter, or with data type 0, refuses to run.
 */
#include "kestrel/migrator.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/path.h"
#include "database/repair_status.h"
#include "kestrel/migration_marker.h"
#include "kestrel/sanity_check.h"
#include "kestrel/support/log_capture.h"
#include "kestrel/support/recording_handlers.h"
#include "support/system_separators.h"
#include "kestrel/support/unprivileged.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::HandlerCall;
using testing_support::RecordingCreator;
using testing_support::RecordingQuarantineHandler;
using testing_support::RecordingReporter;
using testing_support::RecordingValidator;
using testing_support::ScopedLogCapture;
using testing_support::SystemUtf8;
using testing_support::SystemWide;
using testing_support::TempDir;
using testing_support::WriteFile;

// Builds a patient file with CRLF line ends. The folder name is compared with NUMERO, so
// FileData("p0000001") placed in folder P0000001 differs only by letter case, and the outcome
// table expects that file to be reported as 4 ("foreign").
std::string FileData(const std::string& numero) {
  return "[Patient file]\r\nNUMERO=" + numero + "\r\nNOM=Doe\r\nPRENOM=Jane\r\nDATE=19800102\r\n";
}

// Only patient_id varies between rows. This lets a case tell from the reported patient's
// dicom_patient_id whether the row ("ROW1") or the folder's own file ("P0000001") supplied the
// patient.
kes::VandlePatient Row(const std::string& patient_id) {
  kes::VandlePatient row;
  row.pt_key = 1;
  row.guid = "g1";
  row.patient_id = patient_id;
  row.last_name = "Row";
  row.first_name = "Ann";
  row.birth_date = "1970-05-06";
  return row;
}

// Answers are preloaded into the member recorders before Make, and their recorded calls are read
// after Run. SetUp gives every test an existing Archive/Quarantine folder.
class MigratorTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(temp_.path() / "Archive/Quarantine"); }

  // Root is the archive root as a wide path. Path gives the wide form of a path below it via
  // SystemWide, which is the form that reported and handled paths are compared against.
  std::wstring Root() const { return temp_.Wide("Archive"); }
  std::wstring Path(const std::string& relative) const {
    return SystemWide(temp_, "Archive/" + relative);
  }
  // Names the same location as Path does, but as a boost path, so files can be created and checked
  // on disk.
  fs::path FsPath(const std::string& relative) const {
    return temp_.path() / "Archive" / relative;
  }

  // Kind allows a subclass of kes::Migrator to be built with the same wiring. The handlers are
  // read from the members at call time, so a recorder member replaced later only affects migrators
  // made after the replacement.
  template <typename Kind = kes::Migrator>
  std::unique_ptr<kes::Migrator> Make(int data_type) {
    auto migrator = std::make_unique<Kind>(Root(), Path("Quarantine"), data_type);
    migrator->SetCreator(creator_);
    migrator->SetValidator(validator_);
    migrator->SetQuarantineHandler(quarantine_);
    migrator->SetReporter(reporter_);
    return migrator;
  }

  // Runs with the console captured into output_.
  bool Run(kes::Migrator& migrator) {
    // CaptureStdout must come before migrator.Run and GetCapturedStdout after it. The progress
    // updates, each starting with a carriage return, end up verbatim in output_.
    testing::internal::CaptureStdout();
    const bool ok = migrator.Run();
    output_ = testing::internal::GetCapturedStdout();
    return ok;
  }

  TempDir temp_;
  // Shared pointers, so the migrator and the test hold the same recorder: answers set by the test
  // are seen by the migrator, and calls recorded by the migrator are seen by the test.
  std::shared_ptr<RecordingValidator> validator_ = std::make_shared<RecordingValidator>();
  std::shared_ptr<RecordingCreator> creator_ = std::make_shared<RecordingCreator>();
  std::shared_ptr<RecordingQuarantineHandler> quarantine_ =
      std::make_shared<RecordingQuarantineHandler>();
  std::shared_ptr<RecordingReporter> reporter_ = std::make_shared<RecordingReporter>();
  std::string output_;
};

// Takes a copy and sorts it, so path lists can be compared whatever order the walk visited the
// folders in.
std::vector<std::wstring> Sorted(std::vector<std::wstring> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Only the folders inside P.KXM, hidden ones included, and qora, which holds .trq_data, reach the
// validator. Misc and the 20-character name ending in X are reported with code 1. Quarantine,
// DBBackup and .trq_data at the root are skipped with no report. Loose files such as notes.txt,
// PATIENTS.DBF and a plain file named Q.KXM are neither asked about nor reported.
TEST_F(MigratorTest, WalkFindsBucketAndServerLayoutFolders) {
  const std::string qora = "abcdefghij0123456789";
  for (const char* dir : {"P.KXM/P0000001", "P.KXM/P0000002", "P.KXM/.hidden", "Quarantine",
                          "DBBackup", ".trq_data", "Misc", "quarantine", "DBbackup",
                          "abcdefghij012345678X/sub"}) {
    fs::create_directories(FsPath(dir));
  }
  fs::create_directories(FsPath(qora + "/.trq_data"));
  WriteFile(FsPath("P.KXM/notes.txt"), "x");
  WriteFile(FsPath("PATIENTS.DBF"), "dbf");
  WriteFile(FsPath("Q.KXM"), "a file named like a bucket");

  // A file system blind to letter case (Windows') took "quarantine" and
  // "DBbackup" for the quarantine and backup folders: only the other folders
  // are left for the rule, which tells the names apart by case.
  std::vector<std::wstring> expected_invalid = {Path("Misc"), Path("abcdefghij012345678X")};
  // SetUp made "Quarantine", so equivalent() is true only when the lower-case spelling resolves to
  // that same folder.
  if (!fs::equivalent(FsPath("Quarantine"), FsPath("quarantine"))) {
    expected_invalid.insert(expected_invalid.end(), {Path("quarantine"), Path("DBbackup")});
  }

  ScopedLogCapture log;
  auto migrator = Make(kes::Journal);
  ASSERT_TRUE(Run(*migrator));

  // Every patient folder is empty, so each is reported with 2 in place.
  EXPECT_EQ(Sorted(validator_->asked),
            Sorted({Path("P.KXM/P0000001"), Path("P.KXM/P0000002"), Path("P.KXM/.hidden"),
                    Path(qora)}));
  // Collects the code-1 reports. Every report, of either kind, must come without a patient,
  // because none of these folders yields one.
  std::vector<std::wstring> invalid;
  for (const HandlerCall& call : reporter_->calls) {
    if (call.code == 1) invalid.push_back(call.path);
    EXPECT_FALSE(call.patient);
  }
  EXPECT_EQ(Sorted(invalid), Sorted(expected_invalid));
  // Four patient-folder reports plus one per invalid name: 6 reports when the file system ignores
  // case, 8 when it does not.
  EXPECT_EQ(reporter_->calls.size(), 4 + expected_invalid.size());
  EXPECT_TRUE(quarantine_->calls.empty());
  // The line stays without a line end of its own after the last folder.
  const std::string last = "\r4/4 folder(s) processed";
  ASSERT_GE(output_.size(), last.size());
  EXPECT_EQ(output_.substr(output_.size() - last.size()), last) << output_;
  // The progress count covers only the 4 folders sent to the validator, not the invalid ones. Each
  // update overwrites the previous one through its leading "\r".
  EXPECT_NE(output_.find("\r1/4 folder(s) processed\r2/4"), std::string::npos) << output_;
}

// A registered folder whose patient an interrupted run created may lack
// the status-0 history row that run was stopped before writing; a folder
// registered before that run is someone else's and is left alone. The
// runs' marks tell which by the server's highest patient id before their
// first insert; an earlier version's mark, without it, by the time the run
// began, which a patient read from the journal (with its legacy creation
// time) does not follow.
TEST_F(MigratorTest, RegisteredFoldersOfAnInterruptedRunGetTheirHistoryRow) {
  // Set one minute in the past. A patient created at run_start then counts as made by the run,
  // while one created a second earlier does not.
  const std::time_t run_start = std::time(nullptr) - 60;
  // Builds a registered patient with the given id, converting the creation time to local
  // broken-down time with localtime_r.
  const auto patient = [](int id, std::time_t created) {
    database::Patient registered;
    registered.id = id;
    registered.last_name = L"Doe";
    localtime_r(&created, &registered.create_time);
    return registered;
  };
  // In each case P1 holds the run's patient and P2 the earlier one, so only P1 may get a history
  // row. With a highest id of 100, id 101 counts as the run's even though its creation time is a
  // day old, and id 100 does not count even though it was created at run_start. With kNoPatientId
  // the creation time decides instead.
  const struct {
    const char* rule;
    int64_t highest_patient_id;
    database::Patient by_the_run;
    database::Patient before_it;
  } cases[] = {
      // A journal patient keeps its legacy creation time, long before the run.
      {"highest patient id", 100, patient(101, run_start - 86400), patient(100, run_start)},
      {"start of the run", kes::kNoPatientId, patient(7, run_start), patient(8, run_start - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // Rebuilds the four folders for each case, each holding one file so that none of them counts
    // as empty.
    fs::remove_all(FsPath("P.KXM"));
    for (const char* dir : {"P.KXM/P1", "P.KXM/P2", "P.KXM/P3", "P.KXM/P4"}) {
      WriteFile(FsPath(std::string(dir) + "/img.dcm"), "d");
    }
    // Fresh recorders for each case. Make reads the members when it is called, so these
    // replacements are the ones wired into the migrator.
    creator_ = std::make_shared<RecordingCreator>();
    quarantine_ = std::make_shared<RecordingQuarantineHandler>();
    reporter_ = std::make_shared<RecordingReporter>();
    creator_->registered = {L"P1", L"P2", L"P3", L"P4"};
    creator_->registered_patients[L"P1"] = c.by_the_run;
    creator_->registered_patients[L"P2"] = c.before_it;
    // P3 has no live patient: nothing to record. P4's cannot be looked up:
    // whether its row is missing stays unknown, so the run is unfinished.
    creator_->patient_read_failures = {L"P4"};

    auto migrator = Make(kes::Journal);
    // Passes the interrupted run's start time and highest patient id. Only with this call are the
    // patients of registered folders looked up.
    migrator->SetInterruptedRun(run_start, c.highest_patient_id);
    ASSERT_TRUE(Run(*migrator));
    // P4 alone is unfinished, because its patient could not be read. P3 has no live patient and is
    // not counted.
    EXPECT_EQ(migrator->unfinished_folders(), 1);
    // Only P1 is handed over through unless_recorded, with code 0 and its patient. The ordinary
    // calls list stays empty.
    ASSERT_EQ(quarantine_->unless_recorded.size(), 1u);
    EXPECT_EQ(quarantine_->unless_recorded[0].path, Path("P.KXM/P1"));
    EXPECT_EQ(quarantine_->unless_recorded[0].code, 0);
    ASSERT_TRUE(quarantine_->unless_recorded[0].patient);
    EXPECT_EQ(quarantine_->unless_recorded[0].patient->last_name, L"Doe");
    EXPECT_TRUE(quarantine_->calls.empty());
    // All four registered folders are still reported, each as database::AlreadyExists, whatever
    // happens to their history rows.
    EXPECT_EQ(reporter_->calls.size(), 4u);
    for (const HandlerCall& call : reporter_->calls) EXPECT_EQ(call.code, database::AlreadyExists);

    // Without an interrupted run, no registered folder is looked at.
    quarantine_->unless_recorded.clear();
    // The first run left the folders as they were, so they are still registered when this
    // migrator, made without SetInterruptedRun, walks them.
    ASSERT_TRUE(Run(*Make(kes::Journal)));
    EXPECT_TRUE(quarantine_->unless_recorded.empty());
  }
}

// Once the Quarantine folder is removed the root has no subfolders. Run still succeeds, but prints
// nothing, not even a progress line, and reports nothing.
TEST_F(MigratorTest, EmptyRootPrintsNothing) {
  fs::remove_all(FsPath("Quarantine"));
  auto migrator = Make(kes::Journal);
  ScopedLogCapture log;
  EXPECT_TRUE(Run(*migrator));
  EXPECT_EQ(output_, "");
  EXPECT_TRUE(reporter_->calls.empty());
}

// A migrator lacking a handler, or given data type 0, fails before logging anything. A root that
// does not exist or that names a file also fails, and the missing root is logged as an ERROR.
TEST_F(MigratorTest, NotReady) {
  ScopedLogCapture log(spdlog::level::info);
  auto no_reporter = std::make_unique<kes::Migrator>(Root(), Path("Quarantine"), kes::Journal);
  no_reporter->SetCreator(creator_);
  no_reporter->SetValidator(validator_);
  no_reporter->SetQuarantineHandler(quarantine_);
  EXPECT_FALSE(no_reporter->Run());
  // Data type 0 fails at readiness. Data type 3 in the outcome table passes readiness and only
  // fails for each folder, with "Unknown data type.".
  EXPECT_FALSE(Make(0)->Run());
  EXPECT_EQ(log.Text(), "") << "only a bad root is logged";

  // IsReady can be called on its own. It logs the missing root with its UTF-8 path.
  auto missing = std::make_unique<kes::Migrator>(temp_.Wide("Missing"), L"", kes::Journal);
  missing->SetCreator(creator_);
  missing->SetValidator(validator_);
  missing->SetQuarantineHandler(quarantine_);
  missing->SetReporter(reporter_);
  EXPECT_FALSE(missing->IsReady());
  EXPECT_TRUE(log.HasLine("ERROR", "Archive root not existed, path:" + temp_.Utf8("Missing")));
  WriteFile(temp_.path() / "File", "x");
  // A root that exists but is a regular file also makes Run return false.
  auto file_root = std::make_unique<kes::Migrator>(temp_.Wide("File"), L"", kes::Journal);
  file_root->SetCreator(creator_);
  file_root->SetValidator(validator_);
  file_root->SetQuarantineHandler(quarantine_);
  file_root->SetReporter(reporter_);
  EXPECT_FALSE(file_root->Run());
}

// One patient folder P.KXM/P0000001, the handlers' answers, and what the
// migrator must make of them.
struct OutcomeCase {
  const char* label;
  int data_type;
  std::vector<std::pair<std::string, std::string>> files;
  int get_patient;  // -1: the validator has no row (5)
  // Code that the validator's validate_codes gives for the folder.
  int validate;
  // Code that the creator returns from Create for the folder.
  int create;
  // Whether the creator lists the folder as registered already.
  bool registered;
  int code;  // -1: nothing reported
  // Whether the folder is expected under Quarantine after the run, rather than in P.KXM.
  bool moved;
  // Whether the quarantine handler is expected to get exactly one call.
  bool handled;
  const char* patient_id;  // nullptr: no patient passed
};

TEST_F(MigratorTest, OutcomesOfOnePatientFolder) {
  const std::string good = FileData("P0000001");
  const std::string broken = "[Patient file\r\n";
  const std::string foreign = FileData("p0000001");
  const std::pair<std::string, std::string> image = {"img001.dcm", "dicom"};
  const std::pair<std::string, std::string> thumbs = {"Thumbs.db", "t"};
  // For example, "collision" has the row returned with 7, so the folder is reported and handled
  // with 7, moved to Quarantine/P0000001, and its patient carries ROW1. "create fails" keeps the
  // folder in place and reports the creator's 8. Without a row, a folder holding only Thumbs.db,
  // or only a broken or foreign file, is reported 2 and not handled, while the same broken or
  // foreign file next to an image gives 4 and a move.
  const OutcomeCase cases[] = {
      {"registered", kes::Journal, {image}, 0, 0, 0, true, 10, false, false, nullptr},
      {"row", kes::Journal, {image}, 0, 0, 0, false, 0, false, true, "ROW1"},
      {"duplicated rows", kes::Journal, {image}, 6, 0, 0, false, 0, false, true, "ROW1"},
      {"create fails", kes::Journal, {image}, 0, 0, 8, false, 8, false, true, "ROW1"},
      {"collision", kes::Journal, {image}, 7, 0, 0, false, 7, true, true, "ROW1"},
      {"database error", kes::Journal, {image}, 9, 0, 0, false, 9, true, true, "ROW1"},
      {"no row, empty", kes::Journal, {thumbs}, -1, 0, 0, false, 2, false, false, nullptr},
      {"no row, file", kes::Journal, {image, {"FILEDATA.TXT", good}}, -1, 7, 0, false, 0, false,
       true, "P0000001"},
      {"no row, no file", kes::Journal, {image}, -1, 0, 0, false, 3, true, true, nullptr},
      {"no row, broken file", kes::Journal, {image, {"FILEDATA.TXT", broken}}, -1, 0, 0, false,
       4, true, true, nullptr},
      {"no row, broken file only", kes::Journal, {thumbs, {"FILEDATA.TXT", broken}}, -1, 0, 0,
       false, 2, false, false, nullptr},
      {"no row, foreign file", kes::Journal, {image, {"FILEDATA.TXT", foreign}}, -1, 0, 0, false,
       4, true, true, "p0000001"},
      {"no row, foreign file only", kes::Journal, {{"FILEDATA.TXT", foreign}}, -1, 0, 0, false,
       2, false, false, nullptr},
      {"file, empty", kes::FileData, {thumbs}, 0, 0, 0, false, 2, false, false, nullptr},
      {"file only", kes::FileData, {{"FILEDATA.TXT", good}}, 0, 0, 0, false, 0, false, true,
       "P0000001"},
      {"broken file only", kes::FileData, {{"FILEDATA.TXT", broken}}, 0, 0, 0, false, 2, false,
       false, nullptr},
      {"file, collision", kes::FileData, {image, {"FILEDATA.TXT", good}}, 0, 7, 0, false, 7, true,
       true, "P0000001"},
      {"file, duplicated", kes::FileData, {image, {"FILEDATA.TXT", good}}, 0, 6, 0, false, 0,
       false, true, "P0000001"},
      {"file, create fails", kes::FileData, {image, {"FILEDATA.TXT", good}}, 0, 0, 9, false, 9,
       false, true, "P0000001"},
      {"file missing", kes::FileData, {image}, 0, 0, 0, false, 3, true, true, nullptr},
      {"unknown data type", 3, {image}, 0, 0, 0, false, -1, false, false, nullptr},
  };
  // Each row gets its own TempDir and its own recorders, so files and recorded calls never carry
  // over from one row to the next.
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir temp;
    const fs::path root = temp.path() / "Archive";
    fs::create_directories(root / "Quarantine");
    fs::create_directories(root / "P.KXM/P0000001");
    for (const auto& file : c.files) WriteFile(root / "P.KXM/P0000001" / file.first, file.second);

    auto validator = std::make_shared<RecordingValidator>();
    auto creator = std::make_shared<RecordingCreator>();
    auto quarantine = std::make_shared<RecordingQuarantineHandler>();
    auto reporter = std::make_shared<RecordingReporter>();
    // A get_patient of -1 leaves the validator with no row for the folder. Otherwise the validator
    // returns ROW1 with the given code.
    if (c.get_patient >= 0) {
      validator->rows[L"P0000001"] = Row("ROW1");
      validator->get_patient_codes[L"P0000001"] = c.get_patient;
    }
    validator->validate_codes[L"P0000001"] = c.validate;
    creator->create_codes[L"P0000001"] = c.create;
    if (c.registered) creator->registered.push_back(L"P0000001");
    kes::Migrator migrator(temp.Wide("Archive"), SystemWide(temp, "Archive/Quarantine"),
                           c.data_type);
    migrator.SetCreator(creator);
    migrator.SetValidator(validator);
    migrator.SetQuarantineHandler(quarantine);
    migrator.SetReporter(reporter);

    ScopedLogCapture log;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(migrator.Run());
    testing::internal::GetCapturedStdout();

    // Reported and handled paths are where the folder lies after the run: the Quarantine path when
    // it was moved, else its original path.
    const std::wstring in_place = SystemWide(temp, "Archive/P.KXM/P0000001");
    const std::wstring quarantined = SystemWide(temp, "Archive/Quarantine/P0000001");
    const std::wstring expected_path = c.moved ? quarantined : in_place;
    EXPECT_EQ(fs::exists(root / "Quarantine/P0000001"), c.moved);
    EXPECT_EQ(fs::exists(root / "P.KXM/P0000001"), !c.moved);
    // A negative code marks the unknown-data-type row. There is no report, only an ERROR line, and
    // the folder stays where it is.
    if (c.code < 0) {
      EXPECT_TRUE(reporter->calls.empty());
      EXPECT_TRUE(log.HasLine("ERROR", "Unknown data type."));
      continue;
    }
    ASSERT_EQ(reporter->calls.size(), 1u);
    const HandlerCall& report = reporter->calls[0];
    EXPECT_EQ(report.code, c.code);
    EXPECT_EQ(report.path, expected_path);
    EXPECT_EQ(quarantine->calls.size(), c.handled ? 1u : 0u);
    if (c.handled && !quarantine->calls.empty()) {
      EXPECT_EQ(quarantine->calls[0].path, expected_path);
      EXPECT_EQ(quarantine->calls[0].code, c.code);
      EXPECT_EQ(bool(quarantine->calls[0].patient), c.patient_id != nullptr);
    }
    EXPECT_EQ(bool(report.patient), c.patient_id != nullptr);
    if (c.patient_id != nullptr && report.patient) {
      EXPECT_EQ(base::WideToUtf8(report.patient->dicom_patient_id), c.patient_id);
    }
    // A code-6 folder is created, never recorded with 6.
    EXPECT_NE(report.code, 6);
  }
}

// A folder whose registration cannot be looked up may be registered already:
// it is reported as a database error, left where it is without a history
// row, counted unfinished, and its patient is neither read nor created.
TEST_F(MigratorTest, FailedRegistrationLookupLeavesTheFolderAlone) {
  for (const int data_type : {kes::Journal, kes::FileData}) {
    SCOPED_TRACE(data_type);
    TempDir temp;
    const fs::path root = temp.path() / "Archive";
    fs::create_directories(root / "Quarantine");
    WriteFile(root / "P.KXM/P0000001/FILEDATA.TXT", FileData("P0000001"));
    WriteFile(root / "P.KXM/P0000001/img.dcm", "d");
    WriteFile(root / "P.KXM/P0000002/FILEDATA.TXT", FileData("P0000002"));
    auto validator = std::make_shared<RecordingValidator>();
    validator->rows[L"P0000001"] = Row("P0000001");
    validator->rows[L"P0000002"] = Row("P0000002");
    auto creator = std::make_shared<RecordingCreator>();
    // Only P0000001's registration lookup fails. P0000002 goes through normally and is created
    // with code 0 under both data types.
    creator->lookup_failures.push_back(L"P0000001");
    auto quarantine = std::make_shared<RecordingQuarantineHandler>();
    auto reporter = std::make_shared<RecordingReporter>();
    kes::Migrator migrator(temp.Wide("Archive"), SystemWide(temp, "Archive/Quarantine"), data_type);
    migrator.SetCreator(creator);
    migrator.SetValidator(validator);
    migrator.SetQuarantineHandler(quarantine);
    migrator.SetReporter(reporter);

    ScopedLogCapture log;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(migrator.Run());
    testing::internal::GetCapturedStdout();

    const std::wstring failed = SystemWide(temp, "Archive/P.KXM/P0000001");
    const std::wstring other = SystemWide(temp, "Archive/P.KXM/P0000002");
    EXPECT_TRUE(fs::exists(root / "P.KXM/P0000001/FILEDATA.TXT"));
    // The lookup failure must not cause a move, so the quarantine folder stays empty.
    EXPECT_TRUE(fs::is_empty(root / "Quarantine"));
    std::map<std::wstring, const HandlerCall*> handled;
    for (const HandlerCall& call : quarantine->calls) handled[call.path] = &call;
    std::map<std::wstring, const HandlerCall*> reported;
    for (const HandlerCall& call : reporter->calls) reported[call.path] = &call;
    ASSERT_EQ(quarantine->calls.size(), 1u);
    ASSERT_EQ(reporter->calls.size(), 2u);
    // The failed folder gets a report with 9 and no patient, but no handler call. The other folder
    // gets both a report and a handler call, each with 0.
    EXPECT_EQ(handled.count(failed), 0u);
    ASSERT_EQ(reported.count(failed), 1u);
    EXPECT_EQ(reported.at(failed)->code, 9);
    EXPECT_FALSE(reported.at(failed)->patient);
    for (const auto* calls : {&handled, &reported}) {
      ASSERT_EQ(calls->count(other), 1u);
      EXPECT_EQ(calls->at(other)->code, 0);
    }
    EXPECT_EQ(migrator.unfinished_folders(), 1);
    EXPECT_TRUE(log.HasLine("WARN", "path:" + base::WideToUtf8(failed) + ", code:9.",
                            "Find patient dir failed."));
    // Only the other folder reached the validator and the creator.
    for (const std::wstring& asked : validator->asked) EXPECT_NE(asked, failed);
    for (const std::wstring& checked : validator->validated) EXPECT_NE(checked, failed);
    ASSERT_EQ(creator->created.size(), 1u);
    EXPECT_EQ(creator->created[0].path, other);
  }
}

// A folder that the server or the machine failed, or whose history row the
// server or the machine failed, is unfinished: the next run handles it
// again. One whose row cannot be written before its move into quarantine
// stays in place. A patient's own bad data (a 9 of the legacy rows) is
// quarantined for good, and a row the server refuses for its data is no
// reason to run again.
TEST_F(MigratorTest, UnfinishedFoldersAreHandledAgainByTheNextRun) {
  struct Case {
    const char* name;
    int get_patient_code;
    int create_code;
    bool server_failed;
    bool row_fails;
    // Value of unfinished_folders() expected after the first run.
    int unfinished;
    bool moved;  // into quarantine, by the first run
    bool legacy_unreadable = false;  // the validator's 9 is the machine's
    bool row_refused = false;        // the server refuses the record's data
  };
  // "data failure" and "insert failed on the server" both get 8 from Create, but only the server
  // case is unfinished. "quarantine row not written" leaves the code-7 folder in place and
  // unfinished. "quarantine row refused" also leaves it in place, yet is not unfinished. A 9 from
  // the validator is quarantined unless the machine failed, in which case nothing is handed over
  // or moved.
  const Case cases[] = {
      {"created", 0, 0, false, false, 0, false},
      {"data failure", 0, 8, false, false, 0, false},
      {"insert failed on the server", 0, 8, true, false, 1, false},
      {"creation failed", 0, 9, false, false, 1, false},
      {"history row not written", 0, 0, false, true, 1, false},
      {"quarantined", 7, 0, false, false, 0, true},
      {"quarantine row not written", 7, 0, false, true, 1, false},
      {"quarantined on a failure of the legacy rows", 9, 0, false, false, 0, true},
      {"legacy database unreadable", 9, 0, false, false, 1, false, true},
      {"history row refused", 0, 0, false, true, 0, false, false, true},
      {"quarantine row refused", 7, 0, false, true, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path root = temp.path() / "Archive";
    fs::create_directories(root / "Quarantine");
    WriteFile(root / "P.KXM/P1/img.dcm", "d");
    auto validator = std::make_shared<RecordingValidator>();
    validator->rows[L"P1"] = Row("P1");
    validator->get_patient_codes[L"P1"] = c.get_patient_code;
    validator->machine_failed = c.legacy_unreadable;
    auto creator = std::make_shared<RecordingCreator>();
    creator->create_codes[L"P1"] = c.create_code;
    creator->server_failed = c.server_failed;
    auto quarantine = std::make_shared<RecordingQuarantineHandler>();
    if (c.row_fails) quarantine->failing = {L"P1"};
    // The failing rows count as failures on the server, except in the two "refused" cases.
    quarantine->failing_on_server = !c.row_refused;
    auto reporter = std::make_shared<RecordingReporter>();
    // Each call builds a new migrator over the same tree and the same recorders, so the second run
    // sees what the first one left behind. The reporter keeps accumulating across runs, so the
    // single-report check is made only after the first run.
    const auto run = [&] {
      kes::Migrator migrator(temp.Wide("Archive"), SystemWide(temp, "Archive/Quarantine"),
                             kes::Journal);
      migrator.SetCreator(creator);
      migrator.SetValidator(validator);
      migrator.SetQuarantineHandler(quarantine);
      migrator.SetReporter(reporter);
      testing::internal::CaptureStdout();
      EXPECT_TRUE(migrator.Run());
      testing::internal::GetCapturedStdout();
      return migrator.unfinished_folders();
    };

    EXPECT_EQ(run(), c.unfinished);
    EXPECT_EQ(fs::exists(root / "Quarantine/P1/img.dcm"), c.moved);
    EXPECT_NE(fs::exists(root / "P.KXM/P1/img.dcm"), c.moved);
    ASSERT_EQ(reporter->calls.size(), 1u);
    // The report carries the get-patient code when that code is non-zero, otherwise the create
    // code. So "creation failed" reports 9 and "quarantined" reports 7.
    EXPECT_EQ(reporter->calls[0].code, c.get_patient_code == 0 ? c.create_code : c.get_patient_code);
    if (c.legacy_unreadable) {
      EXPECT_TRUE(quarantine->calls.empty());
      EXPECT_TRUE(quarantine->moving.empty());
    }
    // A folder moved by the first run is finished. Every other case gets a second run.
    if (c.moved) continue;

    // With the server and the disk well again.
    creator->create_codes.clear();
    creator->server_failed = false;
    validator->machine_failed = false;
    // A 9 becomes 0, so the second run creates the patient. A 7 stays 7, so the folder is
    // quarantined this time.
    validator->get_patient_codes[L"P1"] = c.get_patient_code == 9 ? 0 : c.get_patient_code;
    quarantine->failing.clear();
    // Every case finishes on the second run. Only the code-7 cases end with the folder in
    // Quarantine.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fs::exists(root / "Quarantine/P1/img.dcm"), c.get_patient_code == 7);
  }
}

// A folder quarantined with 7 is still reported with a patient built from the row's names and
// birth date, with rivo left empty. The WARN line names the folder's quarantine path, not its
// original one.
TEST_F(MigratorTest, ReducedRecordNamesAQuarantinedPatient) {
  fs::create_directories(FsPath("P.KXM/P7"));
  WriteFile(FsPath("P.KXM/P7/img.dcm"), "d");
  validator_->rows[L"P7"] = Row("ROW7");
  validator_->get_patient_codes[L"P7"] = 7;
  ScopedLogCapture log;
  ASSERT_TRUE(Run(*Make(kes::Journal)));
  ASSERT_EQ(reporter_->calls.size(), 1u);
  const database::Patient& patient = *reporter_->calls[0].patient;
  EXPECT_EQ(patient.last_name, L"Row");
  EXPECT_EQ(patient.first_name, L"Ann");
  EXPECT_TRUE(patient.birth_date);
  EXPECT_EQ(patient.rivo, L"");
  const std::string quarantined = SystemUtf8(temp_, "Archive/Quarantine/P7");
  EXPECT_TRUE(log.HasLine("WARN", "Handle patient DIR end. path:" + quarantined,
                          "code:7. Get patient failed."));
}

// The outcome of a quarantined folder is handed over before the move too,
// under the free name the folder then takes; a failed move keeps its path.
TEST_F(MigratorTest, QuarantinedOutcomeIsHandedOverBeforeTheMove) {
  fs::create_directories(FsPath("Quarantine/P7"));  // taken: P7 becomes P7_1
  fs::create_directories(FsPath("P.KXM/P7"));
  WriteFile(FsPath("P.KXM/P7/img.dcm"), "d");
  validator_->get_patient_codes[L"P7"] = 7;
  ASSERT_TRUE(Run(*Make(kes::Journal)));
  // moving records the hand-over made before the move: it names P7_1 with code 7.
  ASSERT_EQ(quarantine_->moving.size(), 1u);
  EXPECT_EQ(quarantine_->moving[0].path, Path("Quarantine/P7_1"));
  EXPECT_EQ(quarantine_->moving[0].code, 7);
  // At hand-over time P7_1 did not exist yet, which shows the hand-over came before the move.
  EXPECT_EQ(quarantine_->target_existed, std::vector<bool>{false});
  ASSERT_EQ(quarantine_->calls.size(), 1u);
  EXPECT_EQ(quarantine_->calls[0].path, Path("Quarantine/P7_1"));
  EXPECT_TRUE(fs::exists(FsPath("Quarantine/P7_1/img.dcm")));

  // A check has no quarantine folder and hands nothing over in advance.
  kes::SanityCheck check(Root(), L"", kes::Journal);
  check.SetCreator(creator_);
  check.SetValidator(validator_);
  check.SetQuarantineHandler(quarantine_);
  check.SetReporter(reporter_);
  // Clears the first run's hand-over, so that the check's own hand-overs, of which there must be
  // none, can be seen.
  quarantine_->moving.clear();
  fs::create_directories(FsPath("P.KXM/P8"));
  WriteFile(FsPath("P.KXM/P8/img.dcm"), "d");
  validator_->get_patient_codes[L"P8"] = 7;
  ASSERT_TRUE(Run(check));
  EXPECT_TRUE(quarantine_->moving.empty());
  EXPECT_TRUE(fs::exists(FsPath("P.KXM/P8/img.dcm")));
}

// Three buckets each hold a P1 that is quarantined with 7. The moves take the names P1, P1_1 and
// P1_2 in walk order, so the contents are sorted before comparing. Every handler call's path must
// appear as the target of a rename INFO line.
TEST_F(MigratorTest, QuarantineNameCollisions) {
  for (const char* bucket : {"A.KXM", "B.KXM", "C.KXM"}) {
    fs::create_directories(FsPath(std::string(bucket) + "/P1"));
    WriteFile(FsPath(std::string(bucket) + "/P1/img.dcm"), bucket);
  }
  validator_->get_patient_codes[L"P1"] = 7;
  validator_->rows[L"P1"] = Row("P1");
  ScopedLogCapture log;
  ASSERT_TRUE(Run(*Make(kes::Journal)));
  std::vector<std::string> contents;
  for (const char* name : {"P1", "P1_1", "P1_2"}) {
    contents.push_back(testing_support::ReadFile(FsPath(std::string("Quarantine/") + name + "/img.dcm")));
  }
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"A.KXM", "B.KXM", "C.KXM"}));
  for (const HandlerCall& call : quarantine_->calls) {
    EXPECT_TRUE(log.HasLine("INFO", "Rename patient folder from [",
                            "to [" + base::WideToUtf8(call.path) + "]."));
  }
}

TEST_F(MigratorTest, FailedQuarantineMoveKeepsThePath) {
  fs::remove_all(FsPath("Quarantine"));  // nowhere to move to
  fs::create_directories(FsPath("P.KXM/P1"));
  WriteFile(FsPath("P.KXM/P1/img.dcm"), "d");
  ScopedLogCapture log;
  // With FileData and no file, the folder gets code 3 and is due for a move. The move fails, so
  // the report and the handler both keep the original path, and the folder's file stays in place.
  ASSERT_TRUE(Run(*Make(kes::FileData)));
  ASSERT_EQ(reporter_->calls.size(), 1u);
  EXPECT_EQ(reporter_->calls[0].code, 3);
  EXPECT_EQ(reporter_->calls[0].path, Path("P.KXM/P1"));
  ASSERT_EQ(quarantine_->calls.size(), 1u);
  EXPECT_EQ(quarantine_->calls[0].path, Path("P.KXM/P1"));
  EXPECT_TRUE(fs::exists(FsPath("P.KXM/P1/img.dcm")));
  const std::string from = SystemUtf8(temp_, "Archive/P.KXM/P1");
  EXPECT_TRUE(log.HasLine("ERROR", "Failed to rename patient dir from [" + from, "Error: 0:"));
}

// A run that stopped before registering the patient left the photo in the
// folder's data folder: it is used from there.
TEST_F(MigratorTest, PhotoAlreadyInDataIsUsedWhereItIs) {
  WriteFile(FsPath("P.KXM/P1/.data/PQPAT.JPG"), "jpg");
  WriteFile(FsPath("P.KXM/P1/img.dcm"), "d");
  kes::VandlePatient row = Row("P1");
  // The row's photo path already points into .data, so the photo is used where it is and no rename
  // is logged.
  row.photo = base::WideToUtf8(Path("P.KXM/P1/.data/PQPAT.JPG"));
  validator_->rows[L"P1"] = row;
  ScopedLogCapture log;
  ASSERT_TRUE(Run(*Make(kes::Journal)));
  ASSERT_EQ(creator_->created.size(), 1u);
  EXPECT_EQ(creator_->created[0].patient->photo, Path("P.KXM/P1/.data/PQPAT.JPG"));
  EXPECT_EQ(testing_support::ReadFile(FsPath("P.KXM/P1/.data/PQPAT.JPG")), "jpg");
  EXPECT_FALSE(log.HasLine("ERROR", "Rename photo failed"));
  EXPECT_FALSE(log.HasLine("INFO", "Rename photo from"));
}

// P1 and P2 each have a PQPAT.JPG named by their row. Create sees the photo already moved into
// .data (photo_existed is true both times) and a patient photo pointing there. P2's Create returns
// 8, so its photo is moved back, and its report names the original file, while P1's report names
// the copy in .data.
TEST_F(MigratorTest, PhotoMovesBeforeCreateAndBackWhenCreateFails) {
  for (const char* name : {"P1", "P2"}) {
    const std::string dir = std::string("P.KXM/") + name;
    WriteFile(FsPath(dir + "/PQPAT.JPG"), name);
    kes::VandlePatient row = Row(name);
    row.photo = base::WideToUtf8(Path(dir + "/PQPAT.JPG"));
    validator_->rows[base::Utf8ToWide(name)] = row;
  }
  creator_->create_codes[L"P2"] = 8;
  ScopedLogCapture log;
  ASSERT_TRUE(Run(*Make(kes::Journal)));

  ASSERT_EQ(creator_->photo_existed.size(), 2u);
  EXPECT_EQ(creator_->photo_existed, (std::vector<bool>{true, true}));
  for (const HandlerCall& call : creator_->created) {
    EXPECT_EQ(call.patient->photo,
              base::JoinPath(base::JoinPath(call.path, L".data"), L"PQPAT.JPG"));
  }
  // Created: the photo stays in ".data".
  EXPECT_TRUE(fs::exists(FsPath("P.KXM/P1/.data/PQPAT.JPG")));
  EXPECT_FALSE(fs::exists(FsPath("P.KXM/P1/PQPAT.JPG")));
  // Not created: the photo is back where a later run looks for it.
  EXPECT_TRUE(fs::exists(FsPath("P.KXM/P2/PQPAT.JPG")));
  EXPECT_FALSE(fs::exists(FsPath("P.KXM/P2/.data/PQPAT.JPG")));
  for (const HandlerCall& call : reporter_->calls) {
    const std::wstring expected =
        call.code == 8 ? Path("P.KXM/P2/PQPAT.JPG") : Path("P.KXM/P1/.data/PQPAT.JPG");
    EXPECT_EQ(call.patient->photo, expected);
  }
}

// A row naming a photo that does not exist gives an empty photo, and no .data folder is created
// for it.
TEST_F(MigratorTest, MissingPhotoGivesAnEmptyPhoto) {
  kes::VandlePatient row = Row("P1");
  row.photo = base::WideToUtf8(Path("P.KXM/P1/PQPAT.JPG"));
  validator_->rows[L"P1"] = row;
  fs::create_directories(FsPath("P.KXM/P1"));
  WriteFile(FsPath("P.KXM/P1/img.dcm"), "d");
  ScopedLogCapture log;
  ASSERT_TRUE(Run(*Make(kes::Journal)));
  ASSERT_EQ(creator_->created.size(), 1u);
  EXPECT_EQ(creator_->created[0].patient->photo, L"");
  EXPECT_FALSE(fs::exists(FsPath("P.KXM/P1/.data")));
}

TEST_F(MigratorTest, FolderThatCannotBeListedIsNeitherEmptyNorMoved) {
  fs::create_directories(FsPath("P.KXM/P1"));
  WriteFile(FsPath("P.KXM/P1/img.dcm"), "d");
  // When removing permissions would not stop this process from listing the folder, the hook
  // deletes the folder instead, which makes the listing fail just the same.
  const bool can_lock = testing_support::PermissionsStopThisProcess();
  // Between the walk and the folder's turn the folder becomes unreadable.
  creator_->on_existence_test = [this, can_lock](const std::wstring&) {
    if (can_lock) {
      fs::permissions(FsPath("P.KXM/P1"), fs::no_perms);
    } else {
      fs::remove_all(FsPath("P.KXM/P1"));
    }
  };
  ScopedLogCapture log;
  auto migrator = Make(kes::FileData);
  ASSERT_TRUE(Run(*migrator));
  // Restores the permissions before the assertions, so the temporary tree can still be removed.
  if (can_lock) fs::permissions(FsPath("P.KXM/P1"), fs::owner_all);
  // Left for the next run.
  EXPECT_EQ(migrator->unfinished_folders(), 1);
  ASSERT_EQ(reporter_->calls.size(), 1u);
  // Reported with code 1, the same code as the walk's invalid folders, with no handler call and
  // nothing moved.
  EXPECT_EQ(reporter_->calls[0].code, 1);
  EXPECT_EQ(reporter_->calls[0].path, Path("P.KXM/P1"));
  EXPECT_TRUE(quarantine_->calls.empty());
  EXPECT_TRUE(fs::is_empty(FsPath("Quarantine")));
  EXPECT_TRUE(
      log.HasLine("ERROR", "Cannot list the folder", SystemUtf8(temp_, "Archive/P.KXM/P1")));
}

// A Create that throws is caught for each folder. Both folders are still asked about, an ERROR
// line carries the exception text, and the progress reaches 2/2.
TEST_F(MigratorTest, AHandlerFailureDoesNotStopTheWalk) {
  struct ThrowingCreator : kes::PatientCreator {
    int Create(database::Patient&, const std::wstring&) override {
      throw std::runtime_error("server gone");
    }
  };
  for (const char* dir : {"P.KXM/P1", "P.KXM/P2"}) {
    fs::create_directories(FsPath(dir));
    WriteFile(FsPath(std::string(dir) + "/img.dcm"), "d");
  }
  validator_->rows[L"P1"] = Row("P1");
  validator_->rows[L"P2"] = Row("P2");
  auto migrator = Make(kes::Journal);
  // Replaces the creator after Make; the last Set call is the one used.
  migrator->SetCreator(std::make_shared<ThrowingCreator>());
  ScopedLogCapture log;
  ASSERT_TRUE(Run(*migrator));
  EXPECT_EQ(validator_->asked.size(), 2u);
  EXPECT_TRUE(log.HasLine("ERROR", "Handle patient DIR failed.", "server gone"));
  EXPECT_NE(output_.find("2/2 folder(s) processed"), std::string::npos);
}

// Every path below the folder with its content ("<dir>" for folders).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    // Keys each entry by its path relative to root, found by stripping root's string prefix, so
    // two snapshots of the same tree compare equal.
    const std::string relative = it->path().string().substr(root.string().size());
    tree[relative] = fs::is_directory(it->path()) ? "<dir>"
                                                  : testing_support::ReadFile(it->path());
  }
  return tree;
}

// Builds one folder for each kind of outcome and runs a SanityCheck with no quarantine folder and
// the base creator and quarantine handler. Every path and every file's content under the temporary
// folder must be unchanged afterwards, while the reports still give each folder the code a
// migration would have given it.
TEST_F(MigratorTest, SanityCheckMovesNothing) {
  // A folder for every kind of outcome.
  WriteFile(FsPath("P.KXM/P1/PQPAT.JPG"), "photo1");
  WriteFile(FsPath("P.KXM/P1/img.dcm"), "d1");
  WriteFile(FsPath("P.KXM/P2/img.dcm"), "d2");                 // collision
  WriteFile(FsPath("P.KXM/P3/img.dcm"), "d3");                 // no file
  WriteFile(FsPath("P.KXM/P4/FILEDATA.TXT"), FileData("p4"));  // foreign
  WriteFile(FsPath("P.KXM/P4/img.dcm"), "d4");
  // P5's file names a photo (PHOTO=1), and a lower-case pqpat.bmp lies beside it. The report names
  // that file where it lies.
  WriteFile(FsPath("P.KXM/P5/FILEDATA.TXT"), FileData("P5") + "PHOTO=1\r\n");
  WriteFile(FsPath("P.KXM/P5/pqpat.bmp"), "photo5");
  WriteFile(FsPath("P.KXM/P6/Thumbs.db"), "t");
  fs::create_directories(FsPath("Misc"));
  kes::VandlePatient row = Row("P1");
  row.photo = base::WideToUtf8(Path("P.KXM/P1/PQPAT.JPG"));
  validator_->rows[L"P1"] = row;
  validator_->rows[L"P2"] = Row("P2");
  validator_->get_patient_codes[L"P2"] = 7;
  creator_->registered.push_back(L"P1");  // not asked in check mode

  const auto before = Snapshot(temp_.path());
  auto migrator = std::make_unique<kes::SanityCheck>(Root(), L"", kes::Journal);
  migrator->SetCreator(std::make_shared<kes::PatientCreator>());
  migrator->SetValidator(validator_);
  migrator->SetQuarantineHandler(std::make_shared<kes::QuarantineHandler>());
  migrator->SetReporter(reporter_);
  ScopedLogCapture log;
  ASSERT_TRUE(Run(*migrator));
  EXPECT_EQ(Snapshot(temp_.path()), before);

  std::map<std::wstring, int> codes;
  // Keyed by path, so the comparison ignores the order of the reports. Misc appears as an invalid
  // folder with code 1.
  for (const HandlerCall& call : reporter_->calls) codes[call.path] = call.code;
  EXPECT_EQ(codes, (std::map<std::wstring, int>{{Path("P.KXM/P1"), 0},
                                                 {Path("P.KXM/P2"), 7},
                                                 {Path("P.KXM/P3"), 3},
                                                 {Path("P.KXM/P4"), 4},
                                                 {Path("P.KXM/P5"), 0},
                                                 {Path("P.KXM/P6"), 2},
                                                 {Path("Misc"), 1}}));
  // The photos are named where they lie.
  std::map<std::wstring, std::wstring> photos;
  for (const HandlerCall& call : reporter_->calls) {
    if (call.patient) photos[call.path] = call.patient->photo;
  }
  EXPECT_EQ(photos[Path("P.KXM/P1")], Path("P.KXM/P1/PQPAT.JPG"));
  EXPECT_EQ(photos[Path("P.KXM/P5")], Path("P.KXM/P5/pqpat.bmp"));
}

}  // namespace
