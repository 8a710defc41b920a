#include "database/image_repo_dao.h"

#include <ctime>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/captured_log.h"
#include "base/code_page.h"
#include "base/time_util.h"
#include "database/dao_test_base.h"

namespace {

namespace fs = boost::filesystem;
using database::ImageRepo;
using database::ImageRepoDao;
using testing_support::CapturedLog;
using testing_support::ReadFile;
using testing_support::WriteFile;

const char kUid[] = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

bool ContainsStart(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines) {
    if (l.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

std::string TmText(const std::tm& tm) {
  std::string text;
  base::TmToString(tm, text, nullptr);
  return text;
}

class ImageRepoDaoTest : public database_testing::DaoTest {
 protected:
  // A repository folder below the test's folders.
  std::wstring MakeRepo(const std::string& name) {
    fs::create_directories(folders_.path() / name);
    return folders_.Wide(name);
  }

  int Rows() { return QueryInt("QORA", "SELECT COUNT(*) FROM image_repo"); }
  int ActiveRows() { return QueryInt("QORA", "SELECT COUNT(*) FROM image_repo WHERE active=1"); }

  ImageRepo Stored(int id) {
    ImageRepo row;
    bool found = false;
    EXPECT_TRUE(dao_.GetImageRepo(id, row, &found));
    EXPECT_TRUE(found);
    return row;
  }

  // Puts a table of the same name in place of the stand-in's, until the
  // test ends.
  void ReplaceTable(const std::string& create_sql) {
    Execute("QORA", "ALTER TABLE image_repo RENAME TO image_repo_kept");
    replaced_ = true;
    Execute("QORA", create_sql);
  }

  void TearDown() override {
    if (!replaced_) return;
    Execute("QORA", "DROP TABLE image_repo");
    Execute("QORA", "ALTER TABLE image_repo_kept RENAME TO image_repo");
  }

  ImageRepoDao dao_{"QORA"};
  bool replaced_ = false;
};

TEST_F(ImageRepoDaoTest, FirstCallCreatesTheRowSecondUpdatesIt) {
  const std::wstring repo = MakeRepo("archive");
  ImageRepo out;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(repo, out, false), 0);
  const std::string uid = ReadFile(folders_.path() / "archive" / ".data" / "image_repo_uid.txt");
  ASSERT_EQ(uid.size(), 36u);
  EXPECT_EQ(Rows(), 1);
  ImageRepo first = Stored(out.id);
  EXPECT_EQ(base::WideToUtf8(first.uid), uid);
  EXPECT_EQ(first.path, repo);
  EXPECT_EQ(first.active, 0);
  EXPECT_EQ(out.uid, first.uid);
  EXPECT_EQ(TmText(out.create_time), TmText(first.create_time));

  // The row's times as of long ago, so that the update shows.
  Execute("QORA", "UPDATE image_repo SET create_time='2001-02-03 04:05:06', "
                  "update_time='2001-02-03 04:05:06'");
  const std::tm before = base::NowLocalTm();
  ImageRepo again;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(repo, again, false), 0);
  EXPECT_EQ(again.id, out.id);
  EXPECT_EQ(Rows(), 1);
  const ImageRepo second = Stored(out.id);
  EXPECT_EQ(TmText(second.create_time), "2001-02-03 04:05:06");
  EXPECT_GE(TmText(second.update_time), TmText(before));
  EXPECT_EQ(second.active, 0);
  EXPECT_EQ(second.uid, first.uid);
}

TEST_F(ImageRepoDaoTest, CreateAndUpdateAreTraced) {
  const std::wstring repo = MakeRepo("archive");
  ImageRepo out;
  CapturedLog log(spdlog::level::info);
  ASSERT_EQ(dao_.GetOrCreateImageRepo(repo, out, true), 0);
  ASSERT_EQ(dao_.GetOrCreateImageRepo(repo, out, true), 0);
  // The trace lines carry the tracer's own location: only their text matters.
  std::vector<std::string> texts;
  for (const std::string& line : log.Messages()) texts.push_back(line.substr(line.rfind('|') + 1));
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Enter : database::ImageRepoDao::CreateImageRepo()",
                       "Leave : database::ImageRepoDao::CreateImageRepo()",
                       "Enter : database::ImageRepoDao::UpdateImageRepo()",
                       "Leave : database::ImageRepoDao::UpdateImageRepo()",
                   }));
}

TEST_F(ImageRepoDaoTest, OneActiveRowAfterEveryActivatingWrite) {
  const std::wstring a = MakeRepo("a");
  const std::wstring b = MakeRepo("b");
  ImageRepo row_a;
  ImageRepo row_b;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(a, row_a, true), 0);
  EXPECT_EQ(Stored(row_a.id).active, 1);
  ASSERT_EQ(dao_.GetOrCreateImageRepo(b, row_b, true), 0);
  EXPECT_EQ(ActiveRows(), 1);
  EXPECT_EQ(Stored(row_b.id).active, 1);
  EXPECT_EQ(Stored(row_a.id).active, 0);

  // Not asked to activate: each row keeps what it has.
  ASSERT_EQ(dao_.GetOrCreateImageRepo(a, row_a, false), 0);
  ASSERT_EQ(dao_.GetOrCreateImageRepo(b, row_b, false), 0);
  EXPECT_EQ(Stored(row_a.id).active, 0);
  EXPECT_EQ(Stored(row_b.id).active, 1);
  EXPECT_EQ(ActiveRows(), 1);

  ImageRepo active;
  bool found = false;
  ASSERT_TRUE(dao_.GetActiveImageRepo(active, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(active.id, row_b.id);
  EXPECT_EQ(active.path, b);
}

// A failed update must not leave the server without an active repository.
TEST_F(ImageRepoDaoTest, UpdateOfNoRowRollsBackTheDeactivation) {
  ImageRepo active;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(MakeRepo("a"), active, true), 0);
  ImageRepo ghost = active;
  ghost.id = active.id + 100;
  ghost.path = L"/elsewhere";
  CapturedLog log;
  EXPECT_FALSE(dao_.UpdateImageRepo(ghost));
  EXPECT_FALSE(ContainsStart(log.Messages(), "ERROR"));
  EXPECT_EQ(Stored(active.id).active, 1);
  EXPECT_EQ(Rows(), 1);

  // The session went back to the pool with no transaction open.
  ImageRepo other;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(MakeRepo("b"), other, false), 0);
  EXPECT_EQ(Rows(), 2);
}

TEST_F(ImageRepoDaoTest, ReadsLeaveOutAloneWhenNothingIsFound) {
  ImageRepo out;
  out.id = 77;
  out.path = L"untouched";
  bool found = true;
  ASSERT_TRUE(dao_.GetImageRepo(1, out, &found));
  EXPECT_FALSE(found);
  found = true;
  ASSERT_TRUE(dao_.GetImageRepoByUid(L"none", out, &found));
  EXPECT_FALSE(found);
  found = true;
  ASSERT_TRUE(dao_.GetActiveImageRepo(out, &found));
  EXPECT_FALSE(found);
  EXPECT_TRUE(dao_.GetActiveImageRepo(out, nullptr));
  EXPECT_EQ(out.id, 77);
  EXPECT_EQ(out.path, L"untouched");
}

TEST_F(ImageRepoDaoTest, WideTextsTravelWhole) {
  const std::wstring repo = MakeRepo("Z\u00fcrich \u65e5\u672c");
  ImageRepo out;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(repo, out, false), 0);
  ImageRepo read;
  bool found = false;
  ASSERT_TRUE(dao_.GetImageRepoByUid(out.uid, read, &found));
  ASSERT_TRUE(found);
  EXPECT_EQ(read.path, repo);
  EXPECT_EQ(read.id, out.id);
}

TEST_F(ImageRepoDaoTest, MissingRepositoryCreatesNothing) {
  CapturedLog log;
  ImageRepo out;
  const std::wstring repo = folders_.Wide("missing");
  EXPECT_EQ(dao_.GetOrCreateImageRepo(repo, out, true), 1);
  EXPECT_EQ(log.Messages(),
            std::vector<std::string>{"ERROR|database::ImageRepoDao::GetOrCreateImageRepo|"
                                     "Image repo not exist, path: " + folders_.Utf8("missing") + "."});
  EXPECT_FALSE(fs::exists(folders_.path() / "missing"));
  EXPECT_EQ(Rows(), 0);
}

TEST_F(ImageRepoDaoTest, UnreadableUidCreatesNoRow) {
  const std::wstring repo = MakeRepo("archive");
  for (const std::string bytes : {"", "not a uuid\n", "1b4e28ba-2fa1-41d2-883f"}) {
    SCOPED_TRACE(bytes);
    WriteFile(folders_.path() / "archive" / ".data" / "image_repo_uid.txt", bytes);
    CapturedLog log;
    ImageRepo out;
    EXPECT_EQ(dao_.GetOrCreateImageRepo(repo, out, true), 2);
    std::vector<std::string> errors;
    for (const std::string& m : log.Messages()) {
      if (m.compare(0, 6, "ERROR|") == 0) errors.push_back(m);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "ERROR|database::FileGetOrCreateRepoUid|Read uid file failed.",
                          "ERROR|database::ImageRepoDao::GetOrCreateImageRepo|"
                          "Get or create uid failed, path: " + folders_.Utf8("archive") + "."}));
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(ReadFile(folders_.path() / "archive" / ".data" / "image_repo_uid.txt"), bytes);
  }
}

TEST_F(ImageRepoDaoTest, UidFileWithLineEndKeepsItsRow) {
  const std::wstring repo = MakeRepo("archive");
  WriteFile(folders_.path() / "archive" / ".data" / "image_repo_uid.txt", std::string(kUid) + "\r\n");
  // A row stored under the untrimmed text, as an earlier version kept it.
  Execute("QORA", "INSERT INTO image_repo (uid, path, active, create_time, update_time) VALUES ('" +
                      std::string(kUid) + "' || char(13, 10), 'old', 1, '2001-02-03 04:05:06', "
                      "'2001-02-03 04:05:06')");
  const int id = QueryInt("QORA", "SELECT id FROM image_repo");
  ImageRepo out;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(repo, out, false), 0);
  EXPECT_EQ(out.id, id);
  EXPECT_EQ(Rows(), 1);
  const ImageRepo row = Stored(id);
  EXPECT_EQ(base::WideToUtf8(row.uid), kUid);
  EXPECT_EQ(row.path, repo);
  EXPECT_EQ(row.active, 1);

  // A file with a line end and no row yet: the row takes the trimmed uid.
  const std::wstring other = MakeRepo("other");
  const std::string other_uid = "ABCDEF01-2345-6789-abcd-ef0123456789";
  WriteFile(folders_.path() / "other" / ".data" / "image_repo_uid.txt", other_uid + "\n");
  ImageRepo created;
  ASSERT_EQ(dao_.GetOrCreateImageRepo(other, created, false), 0);
  EXPECT_EQ(base::WideToUtf8(Stored(created.id).uid), other_uid);
}

TEST_F(ImageRepoDaoTest, NullColumnFailsTheLookup) {
  // The server's table may hold NULLs where the stand-in's refuses them.
  ReplaceTable("CREATE TABLE image_repo (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "uid nvarchar(64) NULL, path nvarchar(1024) NULL, active int NULL, "
                  "create_time datetime NULL, update_time datetime NULL)");
  const std::wstring repo = MakeRepo("archive");
  WriteFile(folders_.path() / "archive" / ".data" / "image_repo_uid.txt", kUid);
  Execute("QORA", "INSERT INTO image_repo (uid, path, active, create_time, update_time) VALUES ('" +
                      std::string(kUid) + "', NULL, 1, '2001-02-03 04:05:06', '2001-02-03 04:05:06')");

  CapturedLog log;
  ImageRepo out;
  bool found = false;
  EXPECT_FALSE(dao_.GetImageRepoByUid(base::Utf8ToWide(kUid), out, &found));
  EXPECT_FALSE(found);
  std::vector<std::string> messages = log.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(ContainsStart(messages, std::string("ERROR|database::ImageRepoDao::GetImageRepoByUid|"
                                                  "Failed to get image repo from DB. uid:") +
                                          kUid + ". Error: Null value not allowed for this type"))
      << messages[0];

  EXPECT_EQ(dao_.GetOrCreateImageRepo(repo, out, false), 4);
  EXPECT_TRUE(Contains(log.Messages(), std::string("ERROR|database::ImageRepoDao::GetOrCreateImageRepo|"
                                                   "Get image repo by uid failed, uid: ") +
                                           kUid + "."));
  EXPECT_EQ(Rows(), 1);
}

TEST_F(ImageRepoDaoTest, UnregisteredPoolFailsWithItsName) {
  ImageRepoDao dao("Archive");
  CapturedLog log;
  ImageRepo repo;
  int id = -1;
  bool found = true;
  EXPECT_FALSE(dao.CreateImageRepo(repo, id));
  EXPECT_FALSE(dao.UpdateImageRepo(repo));
  EXPECT_FALSE(dao.GetActiveImageRepo(repo, &found));
  EXPECT_FALSE(dao.GetImageRepo(1, repo, &found));
  EXPECT_FALSE(dao.GetImageRepoByUid(L"u", repo, &found));
  EXPECT_EQ(dao.GetOrCreateImageRepo(MakeRepo("archive"), repo, true), 4);
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(found);
  int errors = 0;
  for (const std::string& m : log.Messages()) {
    if (m.compare(0, 6, "ERROR|") != 0) continue;
    ++errors;
    if (m.find("Get image repo by uid failed") != std::string::npos) continue;
    EXPECT_NE(m.find("\"Archive\""), std::string::npos) << m;
  }
  EXPECT_EQ(errors, 7);
}

}  // namespace
