// The SQL texts of the data-access objects. They only concatenate: table
// and column names come from the code, and every value is bound.

#include <string>
#include <vector>

#include "database/image_repo_dao.h"
#include "database/repair_history_dao.h"

namespace database {

namespace {

const char kIdColumn[] = "id";

std::string Join(const std::vector<std::string>& items, const std::string& prefix) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += prefix + items[i];
  }
  return text;
}

}  // namespace

std::string BuildInsertSql(const std::string& table, const std::vector<std::string>& columns,
                           bool output_id) {
  std::string sql = "INSERT INTO " + table + " (" + Join(columns, "") + ") ";
  if (output_id) sql += std::string(" OUTPUT INSERTED.") + kIdColumn;
  sql += " VALUES (" + Join(columns, ":") + ")";
  return sql;
}

std::string BuildUpdateSql(const std::string& table, const std::vector<std::string>& columns) {
  std::string sql = "UPDATE " + table + " SET ";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns[i] + "=:" + columns[i];
  }
  sql += std::string(" WHERE ") + kIdColumn + "=:" + kIdColumn;
  return sql;
}

std::string BuildRepairHistoryQuerySql(const std::vector<int>& statuses,
                                       const std::wstring& repo_uid) {
  std::string sql = "SELECT * FROM history";
  if (!repo_uid.empty() || !statuses.empty()) sql += " WHERE ";
  if (!repo_uid.empty()) {
    sql += "qora_repo_uid=:qora_repo_uid";
    if (!statuses.empty()) sql += " AND ";
  }
  if (!statuses.empty()) {
    sql += "(";
    for (size_t i = 0; i < statuses.size(); ++i) {
      if (i > 0) sql += " OR ";
      sql += "status=" + std::to_string(statuses[i]);
    }
    sql += ")";
  }
  sql += " ORDER BY field1 ASC, status ASC";
  return sql;
}

}  // namespace database
