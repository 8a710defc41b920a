// A change whose index cannot be written (a full disk, here a file size
// limit that the index is the first to pass) fails and leaves every file
// as it was: the index is written beside the old one before the record.
// Only the rename that puts it in place comes after the record.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "c4_test_util.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/cdx_reader.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace {

using c4_test::Patient;
using c4_test::ScopedCode;
using testing_support::ReadFile;

void AppendOne(DATA4* data) {
  c4_test::AppendRow(data, {{"NUMERO", "M0000009"}, {"NOM", "NEW"}, {"EXTNUM", "M0000009"},
                            {"INFO", "a memo for the new row"}});
}

void ChangeFirst(DATA4* data) {
  d4goLow2(data, 1, 1, 0);
  c4_test::Assign(data, {{"NOM", "CHANGED"}, {"INFO", "a new memo"}});
}

// Each makes a change and calls what writes it; true when that call
// reported the write error and the table went back to what its files hold.
bool BackAsTheFilesHoldIt(DATA4* data) {
  return d4recCountDo2(data) == 3 && d4goLow2(data, 1, 1, 0) == 0 && c4_test::Get(data, "NOM") == "MARTIN" &&
         c4_test::Get(data, "INFO").empty();
}

bool AppendAndFlush(DATA4* data) {
  AppendOne(data);
  return d4flush(data) == e4write && BackAsTheFilesHoldIt(data);
}

bool AppendAndClose(DATA4* data) {
  AppendOne(data);
  return d4close(data) == e4write;
}

bool ChangeAndFlush(DATA4* data) {
  ChangeFirst(data);
  return d4flush(data) == e4write && BackAsTheFilesHoldIt(data);
}

bool ChangeAndClose(DATA4* data) {
  ChangeFirst(data);
  return d4close(data) == e4write;
}

bool ChangeAndSkip(DATA4* data) {
  ChangeFirst(data);
  return d4skip(data, 1) == e4write && BackAsTheFilesHoldIt(data);
}

// Runs `action` on the open table in a child process whose files may not
// grow past `limit` bytes; the action's verdict.
bool FailsUnderSizeLimit(const std::string& table, rlim_t limit, bool (*action)(DATA4*)) {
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
        code = action(data) ? 0 : 1;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(C4WriteFailure, AChangeWhoseIndexCannotBeWrittenFailsAndChangesNoFile) {
  const std::pair<const char*, bool (*)(DATA4*)> actions[] = {
      {"d4append, d4flush", AppendAndFlush}, {"d4append, d4close", AppendAndClose},
      {"change, d4flush", ChangeAndFlush},   {"change, d4close", ChangeAndClose},
      {"change, d4skip", ChangeAndSkip}};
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

// When the new index cannot be renamed into place (here a folder stands
// where the index file was), the rows are already written: the call says
// so, the old index file stays, and the next flush or the close writes the
// index again.
TEST(C4WriteFailure, AnIndexThatCannotBeRenamedIntoPlaceIsWrittenAgainAtClose) {
  testing_support::TempDir dir;
  ScopedCode c4;
  DATA4* data = c4_test::CreatePatientTable(c4.get(), dir.Utf8("PATIENTS.DBF"));
  ASSERT_NE(data, nullptr) << error4text(c4.get());
  ASSERT_EQ(c4_test::AppendRow(data, Patient("M0000001", "MARTIN", "Anne")), 0);
  ASSERT_EQ(d4flush(data), 0);
  const auto cdx = dir.path() / "PATIENTS.CDX";
  const auto moved = dir.path() / "moved.cdx";
  boost::filesystem::rename(cdx, moved);
  boost::filesystem::create_directories(cdx / "blocker");

  ASSERT_EQ(c4_test::AppendRow(data, Patient("M0000002", "MARTIN", "Luc")), 0);
  EXPECT_EQ(d4flush(data), e4write);
  EXPECT_NE(std::string(error4text(c4.get())).find("the rows were written"), std::string::npos)
      << error4text(c4.get());
  EXPECT_EQ(d4recCountDo2(data), 2);

  boost::filesystem::remove_all(cdx);
  boost::filesystem::rename(moved, cdx);
  EXPECT_EQ(d4close(data), 0);
  int files = 0;
  for (boost::filesystem::directory_iterator it(dir.path()), end; it != end; ++it) ++files;
  EXPECT_EQ(files, 3) << "the staged index is left behind";

  data = d4open(c4.get(), dir.Utf8("PATIENTS.DBF").c_str());
  ASSERT_NE(data, nullptr) << error4text(c4.get());
  EXPECT_EQ(c4_test::NumbersInOrder(data, "CRITERE_NUMERO"), (std::vector<std::string>{"M0000001", "M0000002"}));
  EXPECT_EQ(d4close(data), 0);
  // The index file itself holds both rows.
  std::string bytes = ReadFile(cdx);
  std::vector<c4::CdxTagInfo> tags;
  c4::Error err;
  ASSERT_TRUE(c4::ReadCdxTags(bytes, "PATIENTS.CDX", &tags, &err)) << err.text;
  for (const auto& tag : tags) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    ASSERT_TRUE(c4::ReadCdxKeys(bytes, "PATIENTS.CDX", tag, &keys, &err)) << err.text;
    EXPECT_EQ(keys.size(), 2u) << tag.def.name;
  }
}

}  // namespace
