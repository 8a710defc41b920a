/*
 * Tests FileGetOrCreateRepoUid, ReadRepoUidFile and GetRepoUidFilePath, which find the uid file
 * .data/image_repo_uid.txt below a repository folder, matching its names in any case. Each test
 * builds its repository in its own TempDir. FileGetOrCreateRepoUid returns 0 with the uid it read
 * or wrote, 2 when an existing file does not hold exactly one UUID, and 3 when the folder or the
 * file cannot be made; the tests check that the output is left as it was on failure.
 * ReadRepoUidFile applies the same reading rule, reports kOk, kUnreadable or kMissing, and creates
 * nothing.
 */
#include "database/repo_uid_file.h"

#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/captured_log.h"
#include "base/code_page.h"
#include "base/path.h"
#include "database/image_repo_dao.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::CapturedLog;
using testing_support::ReadFile;
using testing_support::WriteFile;

const char kUid[] = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";

// Accepts exactly 36 characters, with dashes at positions 8, 13, 18 and 23 and hex digits of
// either case elsewhere; blanks or a line end fail it.
bool IsUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (text[i] == '-')) return false;
    // isxdigit takes an unsigned char value; a negative char would be out of its range.
    if (!dash && !isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

class RepoUidFileTest : public ::testing::Test {
 protected:
  fs::path Repo() const { return temp_.path() / "repo"; }
  std::wstring RepoW() const { return temp_.Wide("repo"); }
  // The lower-case path that FileGetOrCreateRepoUid writes to when neither folder nor file exists.
  fs::path UidFile() const { return Repo() / ".data" / "image_repo_uid.txt"; }

  testing_support::TempDir temp_;
};

// What an existing file (at its path below the repository) reads as.
TEST_F(RepoUidFileTest, ExistingFiles) {
  struct Case {
    const char* name;
    std::string relative;  // below the repository
    std::string bytes;
    int result;
    std::string uid;  // when read
  };
  const std::string upper = "1B4E28BA-2FA1-41D2-883F-0016D3CCA427";
  // Blanks and line ends around the text are trimmed and case is kept. After trimming, anything
  // but one dashed UUID gives 2, so two UUIDs on two lines fail too.
  const Case cases[] = {
      {"as written", ".data/image_repo_uid.txt", kUid, 0, kUid},
      {"trailing line end", ".data/image_repo_uid.txt", std::string(kUid) + "\r\n", 0, kUid},
      {"surrounding blanks", ".data/image_repo_uid.txt", std::string(" \t") + kUid + " \n", 0, kUid},
      {"upper case kept", ".data/image_repo_uid.txt", upper, 0, upper},
      {"names in another case", ".DATA/Image_Repo_UID.TXT", kUid, 0, kUid},
      {"empty", ".data/image_repo_uid.txt", "", 2, ""},
      {"only a line end", ".data/image_repo_uid.txt", "\n", 2, ""},
      {"not a UUID", ".data/image_repo_uid.txt", "hello", 2, ""},
      {"UUID without dashes", ".data/image_repo_uid.txt", "1b4e28ba2fa141d2883f0016d3cca427", 2, ""},
      {"UUID with text after it", ".data/image_repo_uid.txt", std::string(kUid) + " x", 2, ""},
      {"UUID with a non-hex digit", ".data/image_repo_uid.txt",
       "1b4e28ba-2fa1-41d2-883f-0016d3cca42g", 2, ""},
      {"two UUIDs", ".data/image_repo_uid.txt", std::string(kUid) + "\n" + kUid, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the repository first lets every case start without the previous case's file.
    fs::remove_all(Repo());
    const fs::path file = Repo() / c.relative;
    WriteFile(file, c.bytes);
    CapturedLog log;
    // Starting with "before" shows that a failing call leaves the output untouched.
    std::wstring uid = L"before";
    std::wstring as_read;
    EXPECT_EQ(database::FileGetOrCreateRepoUid(RepoW(), uid, &as_read), c.result);
    EXPECT_EQ(base::WideToUtf8(uid), c.result == 0 ? c.uid : "before");
    if (c.result == 0) {
      // as_read gets the untrimmed bytes, so for "trailing line end" it still ends in \r\n while
      // uid does not.
      EXPECT_EQ(base::WideToUtf8(as_read), c.bytes);
    }
    if (c.result == 2) {
      EXPECT_TRUE(Contains(log.Messages(),
                           "ERROR|database::FileGetOrCreateRepoUid|Read uid file failed."));
    }
    // An existing file is never rewritten, and no second one is made.
    EXPECT_EQ(ReadFile(file), c.bytes);
    // The folder holding the file contains only that file, so no copy or temporary was left beside
    // it.
    std::vector<fs::path> entries(fs::directory_iterator(file.parent_path()), {});
    EXPECT_EQ(entries.size(), 1u);

    // The reader of the history writer applies the same rule.
    std::wstring read_uid = L"before";
    EXPECT_EQ(database::ReadRepoUidFile(RepoW(), read_uid),
              c.result == 0 ? database::RepoUidRead::kOk : database::RepoUidRead::kUnreadable);
    // Both calls give the same value: the trimmed uid on success, "before" on failure.
    EXPECT_EQ(read_uid, uid);
  }
}

TEST_F(RepoUidFileTest, NewFolderGetsAFileOfExactlyTheUuid) {
  fs::create_directories(Repo());
  CapturedLog log;
  std::wstring uid;
  ASSERT_EQ(database::FileGetOrCreateRepoUid(RepoW(), uid), 0);
  const std::string bytes = ReadFile(UidFile());
  // The new file holds exactly the UUID, with no line end.
  EXPECT_TRUE(IsUuid(bytes)) << bytes;
  EXPECT_EQ(base::WideToUtf8(uid), bytes);
  const std::vector<std::string> messages = log.Messages();
  ASSERT_GE(messages.size(), 2u);
  // The folder is created before the file, and each step logs one DEBUG line with the path or uid
  // it used.
  EXPECT_EQ(messages[0], "DEBUG|database::FileGetOrCreateRepoUid|Dir not exist, create dir: " +
                             base::JoinPath(Repo().string(), ".data") + ".");
  EXPECT_EQ(messages[1], "DEBUG|database::FileGetOrCreateRepoUid|"
                         "Uid file doesn't exist, create file with uid: " + bytes + ".");
  // Nothing but the file is left beside it.
  std::vector<fs::path> entries(fs::directory_iterator(Repo() / ".data"), {});
  EXPECT_EQ(entries.size(), 1u);

  std::wstring again;
  // The second call finds the file and reads it back, so the uid stays the same and the bytes are
  // not rewritten.
  ASSERT_EQ(database::FileGetOrCreateRepoUid(RepoW(), again), 0);
  EXPECT_EQ(again, uid);
  EXPECT_EQ(ReadFile(UidFile()), bytes);
}

TEST_F(RepoUidFileTest, DataFolderInAnotherCaseGetsTheFile) {
  fs::create_directories(Repo() / ".Data");
  std::wstring uid;
  ASSERT_EQ(database::FileGetOrCreateRepoUid(RepoW(), uid), 0);
  // No second folder beside it, where names differing in case can be two.
  std::vector<fs::path> entries(fs::directory_iterator(Repo()), {});
  // The existing ".Data" folder is reused rather than a lower-case ".data" being made beside it.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].filename().string(), ".Data");
  EXPECT_EQ(base::Utf8ToWide(ReadFile(Repo() / ".Data" / "image_repo_uid.txt")), uid);
}

TEST_F(RepoUidFileTest, CreationFailures) {
  struct Case {
    const char* name;
    std::string in_the_way;  // a file below the temporary folder
    std::string repo;        // the repository below the temporary folder
    std::string message;
  };
  const Case cases[] = {
      // ".data" cannot be made below a file.
      {"repository is a file", "repo", "repo", "Create dir failed."},
      // The uid file cannot be made below a file named ".data".
      {"'.data' is a file", "repo/.data", "repo", "Create file failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Repo());
    WriteFile(temp_.path() / c.in_the_way, "x");
    CapturedLog log;
    std::wstring uid = L"before";
    // Both cases return 3 with uid untouched, and the file in the way keeps its content.
    EXPECT_EQ(database::FileGetOrCreateRepoUid(temp_.Wide(c.repo), uid), 3);
    EXPECT_EQ(uid, L"before");
    EXPECT_TRUE(Contains(log.Messages(), "ERROR|database::FileGetOrCreateRepoUid|" + c.message));
    EXPECT_EQ(ReadFile(temp_.path() / c.in_the_way), "x");
  }
}

// Something that appears at the file's place while it is being made is
// never replaced: it is read instead. A link to nowhere cannot be read.
TEST_F(RepoUidFileTest, WhatHoldsThePlaceIsNeverReplaced) {
  fs::create_directories(Repo() / ".data");
  boost::system::error_code ec;
  // A link at the uid file's place pointing to a path that does not exist. The test is skipped
  // where links cannot be made.
  fs::create_symlink(temp_.path() / "nowhere", UidFile(), ec);
  if (ec || !fs::is_symlink(UidFile())) GTEST_SKIP() << "this system makes no symbolic links here";
  CapturedLog log;
  std::wstring uid = L"before";
  // The link is read, not replaced. Reading fails, giving 2, and the missing target is never
  // created.
  EXPECT_EQ(database::FileGetOrCreateRepoUid(RepoW(), uid), 2);
  EXPECT_EQ(uid, L"before");
  EXPECT_TRUE(Contains(log.Messages(), "ERROR|database::FileGetOrCreateRepoUid|Read uid file failed."));
  EXPECT_TRUE(fs::is_symlink(UidFile()));
  EXPECT_FALSE(fs::exists(temp_.path() / "nowhere"));
  std::vector<fs::path> entries(fs::directory_iterator(Repo() / ".data"), {});
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(RepoUidFileTest, MissingFileOrFolderReadsAsMissing) {
  std::wstring uid = L"before";
  // kMissing both when the repository is absent and when only the file is. No file is created
  // either way.
  EXPECT_EQ(database::ReadRepoUidFile(RepoW(), uid), database::RepoUidRead::kMissing);
  fs::create_directories(Repo() / ".data");
  EXPECT_EQ(database::ReadRepoUidFile(RepoW(), uid), database::RepoUidRead::kMissing);
  EXPECT_EQ(uid, L"before");
  EXPECT_FALSE(fs::exists(UidFile()));
}

TEST_F(RepoUidFileTest, PathNamesTheFileFoundInAnyCase) {
  // With no file present it names the lower-case path. Once a file exists under other-case names,
  // it names that file, with system separators in both.
  EXPECT_EQ(database::GetRepoUidFilePath(RepoW()), base::WithSystemSeparators(RepoW() + L"/.data/image_repo_uid.txt"));
  WriteFile(Repo() / ".DATA" / "IMAGE_REPO_UID.txt", kUid);
  EXPECT_EQ(database::GetRepoUidFilePath(RepoW()), base::WithSystemSeparators(RepoW() + L"/.DATA/IMAGE_REPO_UID.txt"));
}

}  // namespace
