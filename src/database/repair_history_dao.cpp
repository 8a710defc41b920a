// The reads and writes of table `history` of database "Migration".

#include "database/repair_history_dao.h"

#include <exception>

#include <boost/optional.hpp>
#include <soci/boost-optional.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "base/log.h"
#include "base/track_method_log.h"
#include "database/registered_pool.h"
#include "database/server_failure.h"

namespace database {

namespace {

void NoteFailure(bool* server_failure, bool failed_on_server) {
  if (server_failure) *server_failure = failed_on_server;
}

}  // namespace

RepairHistoryDao::RepairHistoryDao(const std::string& database_name)
    : database_name_(database_name) {}

bool RepairHistoryDao::Create(const RepairHistory& record, int& new_id, bool* server_failure) {
  base::TrackMethodLog track("database::RepairHistoryDao::Create");
  NoteFailure(server_failure, false);
  const std::string sql =
      "INSERT INTO history(patient_dir, patient_info, qora_repo_uid, status) OUTPUT INSERTED.id "
      "VALUES (:patient_dir, :patient_info, :qora_repo_uid, :status)";
  LOG_DEBUG("Insert Repair History SQL: {}.", sql);
  try {
    soci::session session(GetRegisteredPool(database_name_));
    soci::transaction transaction(session);
    boost::optional<int> id;
    soci::statement statement = (session.prepare << sql, soci::use(record), soci::into(id));
    if (statement.execute(true) && id) {
      new_id = *id;
      transaction.commit();
      return true;
    }
    LOG_ERROR("Failed to insert History to DB.");
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to insert Migration.dbo.history in DB. Error: {}.", e.what());
    NoteFailure(server_failure, IsServerFailure(e));
  }
  return false;
}

bool RepairHistoryDao::DoesDirExist(const std::wstring& patient_dir, const std::wstring& repo_uid,
                                    bool& exists) {
  const std::string sql =
      "SELECT COUNT(*) FROM history WHERE qora_repo_uid=:qora_repo_uid AND "
      "patient_dir=:patient_dir AND status!=0";
  try {
    soci::session session(GetRegisteredPool(database_name_));
    int count = 0;
    session << sql, soci::use(repo_uid, "qora_repo_uid"), soci::use(patient_dir, "patient_dir"),
        soci::into(count);
    exists = count > 0;
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to find history ids in DB. image_repo: {}. Error: {}.",
              base::WideToUtf8(repo_uid), e.what());
  }
  exists = false;
  return false;
}

bool RepairHistoryDao::Find(const std::wstring& repo_uid, std::vector<int>& ids) {
  const std::string sql = "SELECT id FROM history WHERE qora_repo_uid=:qora_repo_uid";
  try {
    soci::session session(GetRegisteredPool(database_name_));
    int id = 0;
    soci::statement statement =
        (session.prepare << sql, soci::use(repo_uid, "qora_repo_uid"), soci::into(id));
    statement.execute(false);
    while (statement.fetch()) ids.push_back(id);
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to find history ids in DB. image_repo: {}. Error: {}.",
              base::WideToUtf8(repo_uid), e.what());
  }
  return false;
}

bool RepairHistoryDao::Query(const std::vector<int>& statuses, const std::wstring& repo_uid,
                             std::vector<RepairHistory>& rows) {
  base::TrackMethodLog track("database::RepairHistoryDao::Query");
  const std::string sql = BuildRepairHistoryQuerySql(statuses, repo_uid);
  LOG_DEBUG("Query Repair History SQL: {}.", sql);
  try {
    soci::session session(GetRegisteredPool(database_name_));
    RepairHistory row;
    soci::statement statement(session);
    statement.exchange(soci::into(row));
    if (!repo_uid.empty()) statement.exchange(soci::use(repo_uid, "qora_repo_uid"));
    statement.alloc();
    statement.prepare(sql);
    statement.define_and_bind();
    statement.execute(false);
    while (statement.fetch()) rows.push_back(row);
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to select Migration.dbo.history. Error: {}.", e.what());
  }
  return false;
}

bool RepairHistoryDao::UpdateToFixed(int id) {
  base::TrackMethodLog track("database::RepairHistoryDao::UpdateToFixed");
  const std::string sql = "UPDATE history SET field1=:field1 WHERE id=:id";
  LOG_DEBUG("Update Repair History status SQL: {}.", sql);
  try {
    soci::session session(GetRegisteredPool(database_name_));
    soci::transaction transaction(session);
    soci::statement statement = (session.prepare << sql, soci::use(kRepairFixed, "field1"),
                                 soci::use(id, "id"));
    statement.execute(true);
    const long long affected_rows = statement.get_affected_rows();
    transaction.commit();
    if (affected_rows != 1) {
      LOG_WARN("Result of update Migration.dbo.history is invalid. affected_rows: {}.",
               affected_rows);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to update Migration.dbo.history in DB. id: {}. Error: {}.", id, e.what());
  }
  return false;
}

bool RepairHistoryDao::FindSame(const RepairHistory& record, int& id, bool* server_failure) {
  base::TrackMethodLog track("database::RepairHistoryDao::FindSame");
  NoteFailure(server_failure, false);
  std::string sql =
      "SELECT id FROM history WHERE qora_repo_uid=:qora_repo_uid AND patient_dir=:patient_dir "
      "AND status=:status AND ";
  sql += record.patient_info ? "patient_info=:patient_info" : "patient_info IS NULL";
  id = 0;
  try {
    soci::session session(GetRegisteredPool(database_name_));
    int found = 0;
    soci::statement statement(session);
    statement.exchange(soci::into(found));
    statement.exchange(soci::use(record.qora_repo_uid, "qora_repo_uid"));
    statement.exchange(soci::use(record.patient_dir, "patient_dir"));
    statement.exchange(soci::use(record.status, "status"));
    if (record.patient_info) statement.exchange(soci::use(*record.patient_info, "patient_info"));
    statement.alloc();
    statement.prepare(sql);
    statement.define_and_bind();
    if (statement.execute(true)) id = found;
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to find history in DB. patient_dir: {}. Error: {}.",
              base::WideToUtf8(record.patient_dir), e.what());
    NoteFailure(server_failure, IsServerFailure(e));
  }
  return false;
}

bool RepairHistoryDao::FindWithStatus(const std::wstring& patient_dir,
                                      const std::wstring& repo_uid, int status, int& id,
                                      bool* server_failure) {
  base::TrackMethodLog track("database::RepairHistoryDao::FindWithStatus");
  NoteFailure(server_failure, false);
  const std::string sql =
      "SELECT id FROM history WHERE qora_repo_uid=:qora_repo_uid AND patient_dir=:patient_dir "
      "AND status=:status";
  id = 0;
  try {
    soci::session session(GetRegisteredPool(database_name_));
    int found = 0;
    soci::statement statement =
        (session.prepare << sql, soci::use(repo_uid, "qora_repo_uid"),
         soci::use(patient_dir, "patient_dir"), soci::use(status, "status"), soci::into(found));
    if (statement.execute(true)) id = found;
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to find history in DB. patient_dir: {}. Error: {}.",
              base::WideToUtf8(patient_dir), e.what());
    NoteFailure(server_failure, IsServerFailure(e));
  }
  return false;
}

bool RepairHistoryDao::UpdatePatientDir(int id, const std::wstring& patient_dir,
                                        bool* server_failure) {
  base::TrackMethodLog track("database::RepairHistoryDao::UpdatePatientDir");
  NoteFailure(server_failure, false);
  const std::string sql = "UPDATE history SET patient_dir=:patient_dir WHERE id=:id";
  try {
    soci::session session(GetRegisteredPool(database_name_));
    soci::transaction transaction(session);
    soci::statement statement =
        (session.prepare << sql, soci::use(patient_dir, "patient_dir"), soci::use(id, "id"));
    statement.execute(true);
    const long long affected_rows = statement.get_affected_rows();
    if (affected_rows != 1) {
      LOG_WARN("Result of update Migration.dbo.history is invalid. affected_rows: {}.",
               affected_rows);
      return false;
    }
    transaction.commit();
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to update Migration.dbo.history in DB. id: {}. Error: {}.", id, e.what());
    NoteFailure(server_failure, IsServerFailure(e));
  }
  return false;
}

}  // namespace database
