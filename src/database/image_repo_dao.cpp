// The reads and writes of table `image_repo`.

#include "database/image_repo_dao.h"

#include <exception>

#include <boost/optional.hpp>
#include <soci/boost-optional.h>
#include <soci/soci.h>

#include "base/code_page.h"
#include "base/log.h"
#include "base/time_util.h"
#include "base/track_method_log.h"
#include "database/registered_pool.h"

namespace database {

namespace {

const char kTable[] = "image_repo";
const char kDeactivateSql[] = "UPDATE image_repo SET active=0  WHERE active=1";

const std::vector<std::string>& WrittenColumns() {
  static const std::vector<std::string> columns = {"uid", "path", "active", "create_time",
                                                   "update_time"};
  return columns;
}

// Only one repository is active: writing an active one deactivates the
// others in the same transaction.
void DeactivateOthersIfActive(soci::session& session, const ImageRepo& repo) {
  if (repo.active != 0) session << kDeactivateSql;
}

}  // namespace

ImageRepoDao::ImageRepoDao(const std::string& database_name) : database_name_(database_name) {}

bool ImageRepoDao::CreateImageRepo(ImageRepo& repo, int& new_id) {
  base::TrackMethodLog track("database::ImageRepoDao::CreateImageRepo");
  repo.create_time = base::NowLocalTm();
  repo.update_time = base::NowLocalTm();
  const std::string sql = BuildInsertSql(kTable, WrittenColumns(), true);
  try {
    soci::session session(GetRegisteredPool(database_name_));
    soci::transaction transaction(session);
    DeactivateOthersIfActive(session, repo);
    boost::optional<int> id;
    soci::statement statement = (session.prepare << sql, soci::use(repo), soci::into(id));
    if (statement.execute(true) && id) {
      new_id = *id;
      transaction.commit();
      return true;
    }
    LOG_ERROR("Failed to insert image repo to DB.");
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to create image repo in DB. ImageRepoPath: {}. Error: {}.",
              base::WideToUtf8(repo.path), e.what());
  }
  return false;
}

bool ImageRepoDao::UpdateImageRepo(ImageRepo& repo) {
  base::TrackMethodLog track("database::ImageRepoDao::UpdateImageRepo");
  repo.update_time = base::NowLocalTm();
  const std::string sql = BuildUpdateSql(kTable, WrittenColumns());
  try {
    soci::session session(GetRegisteredPool(database_name_));
    soci::transaction transaction(session);
    DeactivateOthersIfActive(session, repo);
    soci::statement statement = (session.prepare << sql, soci::use(repo));
    statement.execute(true);
    // Without its row the deactivation would leave the server with no
    // active repository: it is rolled back with the transaction.
    if (statement.get_affected_rows() <= 0) return false;
    transaction.commit();
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to update image repo in DB. ImageRepoPath: {}. Error: {}.",
              base::WideToUtf8(repo.path), e.what());
  }
  return false;
}

bool ImageRepoDao::GetActiveImageRepo(ImageRepo& out, bool* found) {
  try {
    soci::session session(GetRegisteredPool(database_name_));
    session << "SELECT * FROM image_repo WHERE active=1", soci::into(out);
    if (found) *found = session.got_data();
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to get active image repo from DB. Error: {}.", e.what());
  }
  return false;
}

bool ImageRepoDao::GetImageRepo(int id, ImageRepo& out, bool* found) {
  try {
    soci::session session(GetRegisteredPool(database_name_));
    session << "SELECT * FROM image_repo WHERE id=:id", soci::use(id, "id"), soci::into(out);
    if (found) *found = session.got_data();
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to get image repo from DB. Id:{}. Error: {}.", id, e.what());
  }
  return false;
}

bool ImageRepoDao::GetImageRepoByUid(const std::wstring& uid, ImageRepo& out, bool* found) {
  try {
    soci::session session(GetRegisteredPool(database_name_));
    session << "SELECT * FROM image_repo WHERE uid=:uid", soci::use(uid, "uid"), soci::into(out);
    if (found) *found = session.got_data();
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to get image repo from DB. uid:{}. Error: {}.", base::WideToUtf8(uid),
              e.what());
  }
  return false;
}

}  // namespace database
