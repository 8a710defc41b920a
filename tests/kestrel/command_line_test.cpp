// The kestrel program run as a child process, as a person or a script runs
// it, on a machine folder made for the test.

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "base/path.h"
#include "kestrel/support/special_file.h"
#include "kestrel/support/unprivileged.h"
#include "platform/special_folder.h"
#include "support/child_process.h"
#include "support/machine_dir.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ChildResult;
using testing_support::ChildRun;
using testing_support::MachineDir;

// The options as the program lists them.
const char kUsage[] =
    "Usage: [-r] repo_path [-d] [-f]:\n"
    "  -r [ --repo_path ] arg Image repository path\n"
    "  -h [ --help ]          Produce help message\n"
    "  -d [ --debug ]         Migration report level, default to info\n"
    "  -f [ --force ]         Not compare specified image repository path with TRQ \n"
    "                         server repository\n"
    "  -c [ --check ]         Sanity check instead of migration\n";

// -1 as the calling process sees it: its low byte on Linux, the whole
// value on Windows.
bool EndedWithMinusOne(const ChildResult& result) {
  return result.exited && (result.exit_code == 255 || result.exit_code == -1);
}

// The machine's shared folder joined with the parts, as the program joins
// them.
std::string MachinePath(int csidl, std::initializer_list<std::string> parts) {
  std::wstring folder;
  if (!platform::GetSpecialFolderPath(csidl, &folder)) throw std::runtime_error("no machine folder");
  std::string path = base::WideToUtf8(folder);
  for (const std::string& part : parts) path = base::JoinPath(path, part);
  return path;
}

// On Linux the machine's shared folders are made in the test's machine
// folder; on Windows they are the system's, where the log and the
// configuration that an earlier test left are taken away.
class KestrelCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(machine_.path() / "ProgramData");
    fs::create_directories(machine_.path() / "Users/Public/Documents");
    fs::create_directories(archive_);
    log_file_ = MachinePath(platform::kCsidlCommonAppData,
                            {"PQ", "QoraMigrationTool", "log", "db_upgrade.log"});
    config_file_ = MachinePath(platform::kCsidlCommonDocuments, {"Halvorn", "Lumaro", "config.json"});
    fs::remove(log_file_);
    fs::remove(config_file_);
  }

  ChildResult Run(std::vector<std::string> arguments, const std::string& input = "",
                  const std::string& program = KESTREL_BINARY) {
    ChildRun run;
    run.arguments = {program};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.input = input;
    return testing_support::RunChild(run);
  }

  // Windows paths hold backslashes, which JSON text escapes.
  void WriteConfig(const std::string& patient_root) {
    std::string escaped;
    for (char c : patient_root) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    testing_support::WriteFile(config_file_,
                               "{\n  \"dbServerName\" : \"localhost\\\\VAVIVIRAZO\",\n"
                               "  \"patientRootDir\" : \"" + escaped + "\"\n}\n");
  }

  std::string Log() const { return testing_support::ReadFile(log_file_); }

  // Whether a line of the log has the level (as "[FATAL]") and the text.
  bool HasLogLine(const std::string& level, const std::string& text) const {
    const std::string log = Log();
    for (size_t start = 0, end; start < log.size(); start = end + 1) {
      end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(start, end - start);
      if (line.find("[" + level) != std::string::npos && line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  MachineDir machine_;
  std::string archive_ = machine_.Utf8("archive");
  std::string log_file_;
  std::string config_file_;
};

void ExpectOutput(const ChildResult& result, const std::string& out, const std::string& err) {
  EXPECT_TRUE(EndedWithMinusOne(result)) << result.exit_code;
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
}

TEST_F(KestrelCommandLineTest, RefusesCommandLinesThatAreNoRun) {
  const struct {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    std::string log_line;
  } cases[] = {
      {{}, "", std::string(kUsage) + "\n", "Image repository path is empty."},
      {{"-h"}, std::string(kUsage) + "\n", "", "The cmdline is: "},
      {{"-h", "-c", "/data/repo"}, std::string(kUsage) + "\n", "", "-h -c /data/repo ."},
      {{"-x", "/data/repo"},
       "",
       "unrecognised option '-x'\n" + std::string(kUsage) + "\n",
       "Failed to parse cmdline. Error: unrecognised option '-x'."},
      {{"/data/a", "/data/b"},
       "",
       "too many positional options have been specified on the command line\n" +
           std::string(kUsage) + "\n",
       "Failed to parse cmdline. Error: too many positional options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    ExpectOutput(Run(c.arguments), c.out, c.err);
    EXPECT_NE(Log().find(c.log_line), std::string::npos) << Log();
  }
  EXPECT_TRUE(HasLogLine("ERROR", "Image repository path is empty.")) << Log();
}

TEST_F(KestrelCommandLineTest, HelpWaitsForAKeyAtATerminal) {
  ChildRun run;
  run.arguments = {KESTREL_BINARY, "-h"};
  run.input = "\n";
  run.input_is_terminal = true;
  const ChildResult result = testing_support::RunChild(run);
  EXPECT_TRUE(EndedWithMinusOne(result)) << result.exit_code;
  EXPECT_EQ(result.out, std::string(kUsage) + "\nPress any key to continue . . .");
}

// A run that ends with -1 after the command line was read, set up so.
enum Setup { kNoConfig, kEmptyConfig, kBadConfig, kNoLegacyStore, kNoServer, kReadOnlyLog,
             kReadOnlyReportFolder, kNoLogFolder, kLockFileFolder, kLockFileLink, kLockFileFifo,
             kReadOnlyArchive };
struct FailedRun {
  const char* label;
  Setup setup;
  std::vector<std::string> arguments;
  std::string err;  // the line up to the report's name, whose time varies
  bool report;      // whether the line names a report
  std::string log_line;
};

class KestrelFailedRunTest : public KestrelCommandLineTest {
 protected:
  void SetUp() override {
    KestrelCommandLineTest::SetUp();
    pq_dir_ = MachinePath(platform::kCsidlCommonAppData, {"PQ"});
    tool_dir_ = base::JoinPath(pq_dir_, "QoraMigrationTool");
  }

  void ExpectFailedRuns(const std::vector<FailedRun>& cases) {
    for (const FailedRun& c : cases) {
      SCOPED_TRACE(c.label);
      ExpectFailedRun(c);
    }
  }

  void ExpectFailedRun(const FailedRun& c) {
    fs::create_directories(machine_.path() / "ProgramData");
    fs::remove_all(pq_dir_);
    fs::remove_all(archive_);
    fs::create_directories(archive_);
    fs::remove(config_file_);
    if (c.setup >= kNoLegacyStore) WriteConfig(archive_);
    if (c.setup == kEmptyConfig) testing_support::WriteFile(config_file_, "");
    if (c.setup == kBadConfig) testing_support::WriteFile(config_file_, "{ not json");
    if (c.setup == kNoServer || c.setup >= kLockFileFolder) fs::create_directories(archive_ + "/.trq_data");
    const std::string lock_file = archive_ + "/.kestrel.lock";
    if (c.setup == kLockFileFolder) fs::create_directories(lock_file);
    if (c.setup == kLockFileLink) fs::create_symlink(archive_ + "/elsewhere", lock_file);
    if (c.setup == kLockFileFifo) {
      ASSERT_TRUE(testing_support::MakeFifo(lock_file));
    }
    // Linux only: on Windows the folder is the system's.
    if (c.setup == kNoLogFolder) fs::remove_all(machine_.path() / "ProgramData");
    std::unique_ptr<testing_support::ScopedUnprivileged> nobody;
    if (c.setup == kReadOnlyLog || c.setup == kReadOnlyReportFolder) {
      fs::create_directories(tool_dir_ + "/log");
      // The log of an earlier run stays writable in a folder that is not.
      if (c.setup == kReadOnlyReportFolder) testing_support::WriteFile(log_file_, "");
    }
    if (c.setup == kReadOnlyArchive || c.setup == kReadOnlyLog || c.setup == kReadOnlyReportFolder) {
      nobody = std::make_unique<testing_support::ScopedUnprivileged>(machine_.path(), KESTREL_BINARY);
      if (!nobody->ready()) GTEST_SKIP() << nobody->unreachable();
    }
    if (c.setup == kReadOnlyArchive) fs::permissions(archive_, fs::owner_read | fs::owner_exe);
    if (c.setup == kReadOnlyLog || c.setup == kReadOnlyReportFolder) {
      fs::permissions(tool_dir_ + "/log", fs::owner_read | fs::owner_exe);
      fs::permissions(tool_dir_, fs::owner_read | fs::owner_exe);
    }
    const ChildResult result = Run(c.arguments, "", nobody ? nobody->program() : KESTREL_BINARY);
    if (nobody) {
      fs::permissions(archive_, fs::owner_all);
      if (fs::exists(tool_dir_ + "/log")) {
        fs::permissions(tool_dir_, fs::owner_all);
        fs::permissions(tool_dir_ + "/log", fs::owner_all);
      }
      nobody.reset();
    }

    EXPECT_TRUE(EndedWithMinusOne(result)) << result.exit_code;
    EXPECT_EQ(result.err.compare(0, c.err.size(), c.err), 0) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.find(".txt)\n") != std::string::npos, c.report) << result.err;
    if (!c.log_line.empty()) {
      EXPECT_NE(Log().find(c.log_line), std::string::npos) << Log();
    }
    // A run that made the quarantine folder and migrated nothing takes it
    // away; the archive's uid file would stay.
    EXPECT_FALSE(fs::exists(archive_ + "/Quarantine"));
  }

  // All that the runs write into the machine's application-data folder.
  std::string pq_dir_;
  std::string tool_dir_;
};

// Every run that ends with -1 after the command line was read says why in
// one line on standard error, naming the log and the report where they
// exist.
TEST_F(KestrelFailedRunTest, AFailedRunSaysWhyOnStandardError) {
  const std::string& log = log_file_;
  const std::string& config = config_file_;
  const std::string migration_report = base::JoinPath(tool_dir_, "migration_report-");
  const std::string check_report = base::JoinPath(tool_dir_, "sanity_check_report-");
  ExpectFailedRuns({
      {"no config", kNoConfig, {"-f", archive_},
       "Migration failed: QORA config file doesn't exist. (config: " + config + ", log: " + log + ")",
       false, "QORA config file doesn't exist."},
      {"empty config", kEmptyConfig, {"-f", archive_},
       "Migration failed: Failed to load QORA config file. (config: " + config + ", log: " + log + ")",
       false, "Failed to load QORA config file."},
      {"malformed config", kBadConfig, {"-f", archive_},
       "Migration failed: Failed to load QORA config file. (config: " + config + ", log: " + log + ")",
       false, "Load QORA config failed."},
      {"no legacy store", kNoLegacyStore, {"-f", archive_},
       "Migration failed: Invalid image repository! (log: " + log + ", report: " + migration_report,
       true, "Prepare failed, Invalid image repository!"},
      {"no legacy store, check", kNoLegacyStore, {"-c", archive_},
       "Sanity check failed: Invalid image repository! (log: " + log + ", report: " + check_report,
       true, "Check failed, Invalid image repository!"},
      {"no server instance", kNoServer, {"-f", archive_},
       "Migration failed: Failed to connect Lumaro database! Please verify SQL Server is "
       "installed! (log: " + log + ", report: " + migration_report,
       true, "Prepare failed, Failed to connect Lumaro database!"},
      {"lock file is a folder", kLockFileFolder, {"-c", archive_},
       "Sanity check failed: Cannot lock the archive: " +
           testing_support::WithSystemSeparators(base::JoinPath(archive_, ".kestrel.lock")) +
           " is not a regular file. (log: " + log + ", report: " + check_report,
       true, "Check failed, Cannot lock the archive: "},
  });
}

// The same line when the machine's folders cannot be written or are gone.
TEST_F(KestrelFailedRunTest, AFailedRunOnFoldersItCannotWriteSaysWhy) {
  ExpectFailedRuns({
      {"report folder read-only", kReadOnlyReportFolder, {"-c", archive_},
       "Sanity check failed: Unexpected error, the run stops: Failed to create report file " +
           base::JoinPath(tool_dir_, "sanity_check_report-"),
       false, "Unexpected error, the run stops: Failed to create report file"},
      {"log folder read-only", kReadOnlyLog, {"-c", archive_},
       "Cannot start the log: Failed opening file " + log_file_ + " for writing: Permission denied",
       false, ""},
      {"no ProgramData", kNoLogFolder, {"-c", archive_},
       "Cannot start the log: the common application-data folder cannot be found", false, ""},
  });
}

// The archive lock refused for another reason than another run: the
// system's reason on the console, and the archive as it was.
TEST_F(KestrelFailedRunTest, ALockThatCannotBeTakenSaysWhy) {
  const std::string& log = log_file_;
  const std::string lock_file = archive_ + "/.kestrel.lock";
  const std::string check_report = base::JoinPath(tool_dir_, "sanity_check_report-");
  const std::string migration_report = base::JoinPath(tool_dir_, "migration_report-");
  ExpectFailedRuns({
      {"link in the lock file's place", kLockFileLink, {"-c", archive_},
       "Sanity check failed: Cannot lock the archive: " + lock_file +
           ": Too many levels of symbolic links. (log: " + log + ", report: " + check_report,
       true, "Check failed, Cannot lock the archive: "},
      {"FIFO in the lock file's place", kLockFileFifo, {"-f", archive_},
       "Migration failed: Cannot lock the archive: " + lock_file + " is not a regular file. (log: " +
           log + ", report: " + migration_report,
       true, "Prepare failed, Cannot lock the archive: "},
      {"read-only archive root", kReadOnlyArchive, {"-c", archive_},
       "Sanity check failed: Cannot lock the archive: " + lock_file + ": Permission denied. (log: " +
           log + ", report: " + check_report,
       true, "Check failed, Cannot lock the archive: "},
  });
  EXPECT_FALSE(fs::exists(archive_ + "/elsewhere"));
  EXPECT_FALSE(fs::exists(archive_ + "/.sanity_check"));
}

// The archive is not the server's patient root: the person at the console
// decides, and anything but y or Y, the end of input included, cancels.
TEST_F(KestrelCommandLineTest, AnotherArchiveThanTheServersIsMigratedOnlyWhenConfirmed) {
  const std::string server_root = machine_.Utf8("PatientRoot");
  fs::create_directories(server_root);
  WriteConfig(server_root);
  const std::string asked = "REPO path:" + archive_ + "/\n" +
                            "Warning! Specified image repository path is not the same as TRQ "
                            "server repository.\n"
                            "To migrate: " + archive_ + "/\n" +
                            "TRQ server: " + server_root + "\n" +
                            "Do you want to continue? y/n:";
  for (const char* answer : {"n\n", "N", "", "x", "\n"}) {
    SCOPED_TRACE(answer);
    ExpectOutput(Run({archive_ + "/"}, answer), asked, "");
  }
  EXPECT_TRUE(HasLogLine("WARN", "Image repository paths are not consist. param:" + archive_ +
                                       "/, config:" + server_root + "."))
      << Log();
  EXPECT_NE(Log().find("Cancel migration."), std::string::npos);
  EXPECT_EQ(Log().find("Continue migration."), std::string::npos);

  const ChildResult confirmed = Run({archive_ + "/"}, "y\n");
  EXPECT_EQ(confirmed.out.compare(0, asked.size(), asked), 0) << confirmed.out;
  EXPECT_NE(Log().find("Continue migration."), std::string::npos);
}

TEST_F(KestrelCommandLineTest, TheServersOwnArchiveAndForcedRunsAreNotAsked) {
  const std::string server_root = machine_.Utf8("PatientRoot");
  fs::create_directories(server_root);
  // The same folder written another way is the same archive.
  WriteConfig(archive_ + "//");
  ChildResult same = Run({archive_}, "n\n");
  EXPECT_EQ(same.out.find("Do you want to continue?"), std::string::npos) << same.out;

  WriteConfig(server_root);
  ChildResult forced = Run({"-f", archive_}, "n\n");
  EXPECT_EQ(forced.out.find("Do you want to continue?"), std::string::npos) << forced.out;
  ChildResult check = Run({"-c", archive_}, "n\n");
  EXPECT_EQ(check.out.find("Do you want to continue?"), std::string::npos) << check.out;
  EXPECT_EQ(Log().find("Cancel migration."), std::string::npos) << Log();
}

// kestrel -c "ROOT\" -d reaches the program as ROOT" -d.
TEST_F(KestrelCommandLineTest, AQuotedRootEndingInASeparatorIsSplitAgain) {
  const ChildResult result = Run({"-c", archive_ + "\" -d"});
  EXPECT_EQ(result.out.compare(0, 11 + archive_.size(), "REPO path:" + archive_ + "\n"), 0)
      << result.out;
  EXPECT_NE(Log().find("The cmdline is: " KESTREL_BINARY " -c " + archive_ + "\" -d ."),
            std::string::npos)
      << Log();
}

TEST_F(KestrelCommandLineTest, CheckModeStartsWithoutConfiguration) {
  const ChildResult result = Run({"-c", archive_});
  EXPECT_EQ(result.out.compare(0, 11 + archive_.size(), "REPO path:" + archive_ + "\n"), 0)
      << result.out;
  EXPECT_EQ(Log().find("QORA config"), std::string::npos) << Log();
}

// ROOT, ROOT/ and ROOT// are one archive to the run, a relative root is
// taken from the current folder, and a root on a mapped drive reaches the
// run in its UNC form; the console shows the root as given.
// The root as typed, relative or absolute, with trailing separators: echoed
// as typed, run absolute in the system's form.
TEST_F(KestrelCommandLineTest, TheRunGetsTheRootAbsolute) {
  const std::string run_root = testing_support::WithSystemSeparators(archive_);
  const struct {
    std::string given;
    std::string working_dir;
  } cases[] = {
      {archive_, ""},
      {archive_ + "/", ""},
      {archive_ + "//", ""},
      {"archive/", machine_.Utf8()},
      {"./archive", machine_.Utf8()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    fs::remove(log_file_);
    ChildRun run;
    run.arguments = {KESTREL_BINARY, "-c", c.given};
    run.working_dir = c.working_dir;
    const ChildResult result = testing_support::RunChild(run);
    EXPECT_EQ(result.out.compare(0, 11 + c.given.size(), "REPO path:" + c.given + "\n"), 0)
        << result.out;
    EXPECT_TRUE(HasLogLine("INFO", "Archive root:" + run_root + ", TRQ version")) << Log();
  }
}

// A root on a mapped drive runs in the UNC form of the drive's share.
TEST_F(KestrelCommandLineTest, TheRunGetsTheUncFormOfARootOnAMappedDrive) {
  testing_support::WriteFile(machine_.path() / "registry.reg",
                             "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Network\\Z]\r\n"
                             "\"RemotePath\"=\"\\\\\\\\server\\\\share\"\r\n");
  const std::string given = "Z:\\repo\\";
  ChildRun run;
  run.arguments = {KESTREL_BINARY, "-c", given};
  const ChildResult result = testing_support::RunChild(run);
  EXPECT_EQ(result.out.compare(0, 11 + given.size(), "REPO path:" + given + "\n"), 0) << result.out;
  EXPECT_TRUE(HasLogLine("INFO", "Archive root:\\\\server\\share\\repo, TRQ version")) << Log();
}

// An exception that no step handles ends the run with -1 and a log line,
// not through std::terminate: here a relative root in a current folder
// that was removed, which cannot be made absolute.
TEST_F(KestrelCommandLineTest, AnUnhandledErrorEndsTheRunWithMinusOne) {
  const std::string gone = machine_.Utf8("gone");
  fs::create_directories(gone);
  ChildRun run;
  run.arguments = {KESTREL_BINARY, "-c", "archive"};
  run.working_dir = gone;
  run.remove_working_dir = true;
  const ChildResult result = testing_support::RunChild(run);
  EXPECT_TRUE(EndedWithMinusOne(result)) << result.exit_code;
  EXPECT_EQ(result.out, "REPO path:archive\n");
  const std::string said = "Sanity check failed: Unexpected error, the run stops: ";
  EXPECT_EQ(result.err.compare(0, said.size(), said), 0) << result.err;
  EXPECT_TRUE(HasLogLine("FATAL", "Unexpected error, the run stops:")) << Log();
}

}  // namespace
