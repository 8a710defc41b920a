// A change whose index cannot be written (a full disk, here a file size
// limit that the index is the first to pass) fails and leaves every file
// as it was: the index is written beside the old one before the record.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "c4_test_util.h"
#include "platform/c4/c4dll.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace {

using c4_test::Patient;
using c4_test::ScopedCode;
using testing_support::ReadFile;

int AppendOne(DATA4* data) {
  return c4_test::AppendRow(data, {{"NUMERO", "M0000009"}, {"NOM", "NEW"}, {"EXTNUM", "M0000009"},
                                   {"INFO", "a memo for the new row"}});
}

void ChangeFirst(DATA4* data) {
  d4goLow2(data, 1, 1, 0);
  c4_test::Assign(data, {{"NOM", "CHANGED"}, {"INFO", "a new memo"}});
}

int FlushChange(DATA4* data) {
  ChangeFirst(data);
  return d4flush(data);
}

int CloseChange(DATA4* data) {
  ChangeFirst(data);
  return d4close(data);
}

int SkipOffChange(DATA4* data) {
  ChangeFirst(data);
  return d4skip(data, 1);
}

// Runs `action` on the open table in a child process whose files may not
// grow past `limit` bytes; true when the action reported a write error.
bool FailsUnderSizeLimit(const std::string& table, rlim_t limit, int (*action)(DATA4*)) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    int code = 2;
    {
      ScopedCode c4;
      DATA4* data = d4open(c4.get(), table.c_str());
      if (data != nullptr) {
        struct rlimit size = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        code = action(data) == e4write ? 0 : 1;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(C4WriteFailure, AChangeWhoseIndexCannotBeWrittenFailsAndChangesNoFile) {
  const std::pair<const char*, int (*)(DATA4*)> actions[] = {
      {"d4append", AppendOne}, {"d4flush", FlushChange}, {"d4close", CloseChange}, {"d4skip", SkipOffChange}};
  for (const auto& action : actions) {
    SCOPED_TRACE(action.first);
    testing_support::TempDir dir;
    const std::string table = dir.Utf8("PATIENTS.DBF");
    {
      ScopedCode c4;
      DATA4* data = c4_test::CreatePatientTable(c4.get(), table);
      ASSERT_NE(data, nullptr) << error4text(c4.get());
      for (const char* numero : {"M0000001", "M0000002", "M0000003"}) {
        ASSERT_EQ(c4_test::AppendRow(data, Patient(numero, "MARTIN", numero)), 0);
      }
      ASSERT_EQ(d4close(data), 0);
    }
    const std::string dbf = ReadFile(dir.path() / "PATIENTS.DBF");
    const std::string fpt = ReadFile(dir.path() / "PATIENTS.FPT");
    const std::string cdx = ReadFile(dir.path() / "PATIENTS.CDX");
    // Room for the record and the memo, none for a new index.
    const rlim_t limit = cdx.size() - 1;
    ASSERT_LT(std::max(dbf.size(), fpt.size()) + 600, limit);

    EXPECT_TRUE(FailsUnderSizeLimit(table, limit, action.second));
    EXPECT_EQ(ReadFile(dir.path() / "PATIENTS.DBF"), dbf);
    EXPECT_EQ(ReadFile(dir.path() / "PATIENTS.FPT"), fpt);
    EXPECT_EQ(ReadFile(dir.path() / "PATIENTS.CDX"), cdx);
    int files = 0;
    for (boost::filesystem::directory_iterator it(dir.path()), end; it != end; ++it) ++files;
    EXPECT_EQ(files, 3) << "the staged index is left behind";
  }
}

}  // namespace
