#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/image_repo_dao.h"
#include "database/repair_history_dao.h"

namespace {

const std::vector<std::string> kImageRepoColumns = {"uid", "path", "active", "create_time",
                                                    "update_time"};

TEST(SqlTextTest, InsertAndUpdate) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {database::BuildInsertSql("t", {"a", "b"}, false), "INSERT INTO t (a, b)  VALUES (:a, :b)"},
      {database::BuildInsertSql("t", {"a"}, true), "INSERT INTO t (a)  OUTPUT INSERTED.id VALUES (:a)"},
      {database::BuildInsertSql("image_repo", kImageRepoColumns, true),
       "INSERT INTO image_repo (uid, path, active, create_time, update_time)  OUTPUT INSERTED.id "
       "VALUES (:uid, :path, :active, :create_time, :update_time)"},
      {database::BuildUpdateSql("t", {"a"}), "UPDATE t SET a=:a WHERE id=:id"},
      {database::BuildUpdateSql("image_repo", kImageRepoColumns),
       "UPDATE image_repo SET uid=:uid, path=:path, active=:active, create_time=:create_time, "
       "update_time=:update_time WHERE id=:id"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(SqlTextTest, RepairHistoryQuery) {
  struct Case {
    std::vector<int> statuses;
    std::wstring uid;
    std::string expected;
  };
  const Case cases[] = {
      {{}, L"", "SELECT * FROM history ORDER BY field1 ASC, status ASC"},
      {{2}, L"", "SELECT * FROM history WHERE (status=2) ORDER BY field1 ASC, status ASC"},
      {{}, L"u", "SELECT * FROM history WHERE qora_repo_uid=:qora_repo_uid ORDER BY field1 ASC, status ASC"},
      {{3, 4}, L"u",
       "SELECT * FROM history WHERE qora_repo_uid=:qora_repo_uid AND (status=3 OR status=4) "
       "ORDER BY field1 ASC, status ASC"},
      {{-1, 10, 11}, L"",
       "SELECT * FROM history WHERE (status=-1 OR status=10 OR status=11) ORDER BY field1 ASC, status ASC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(database::BuildRepairHistoryQuerySql(c.statuses, c.uid), c.expected);
  }
}

}  // namespace
