/*
 * Registers patient folders in the server database over a pool of one connection. The constructor
 * opens that pool, then finds or creates the archive's image repository, whose id and path scope
 * every later query. Lookups and the patient id check run HvsStatements' prepared statements on a
 * session borrowed for that one call. Create first makes the patient id unique, then borrows the
 * session once and inserts the patient row and its folder row inside one transaction. Failed
 * inserts record whether the server was at fault, which CreateFailedOnServer reports afterwards.
 */
#include "kestrel/hvs_db_handler.h"

#include <exception>
#include <stdexcept>

#include <soci/soci.h>

#include "base/code_page.h"
#include "base/log.h"
#include "base/path.h"
#include "base/uuid.h"
#include "database/image_repo_dao.h"
#include "database/patient_conversion.h"
#include "database/registered_pool.h"
#include "database/repair_history.h"
#include "database/repair_status.h"
#include "database/server_failure.h"
#include "database/session_factory.h"
#include "kestrel/hvs_statements.h"
#include "kestrel/logging.h"

namespace kes {

namespace {

// Both the database name given to SessionFactory::Init and the key every borrow below looks its
// pool up by.
const char kQoraDatabase[] = "QORA";
constexpr size_t kPoolSize = 1;

std::string U8(const std::wstring& text) { return base::WideToUtf8(text); }

}  // namespace

HvServerPatientDbHandler::HvServerPatientDbHandler(const std::string& server_name,
                                                   const std::wstring& archive_root)
    : server_name_(server_name),
      database_key_(kQoraDatabase),
      statements_(std::make_unique<HvsStatements>()) {
  repository_.path = archive_root;
  // A failure in either step of Open lands here, so no handler exists without a ready pool and a
  // repository id.
  if (!Open()) throw std::runtime_error("Connect DB failed");
}

HvServerPatientDbHandler::~HvServerPatientDbHandler() = default;

bool HvServerPatientDbHandler::Open() {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::Open");
  const std::wstring server = base::Utf8ToWide(server_name_);
  // The pool must be ready before InitArchiveRoot, which reaches the database through the same
  // key.
  if (!database::SessionFactory::Instance()->Init(kPoolSize, server, database_key_)) {
    LOG_FATAL("Failed to connect DB.");
    return false;
  }
  return InitArchiveRoot();
}

bool HvServerPatientDbHandler::InitArchiveRoot() {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::InitArchiveRoot");
  database::ImageRepoDao dao(database_key_);
  // repository_.path goes in and repository_ is filled, including the id that every patient query
  // and insert below filters on.
  if (dao.GetOrCreateImageRepo(repository_.path, repository_, false) !=
      database::ImageRepoResult::Ok) {
    LOG_ERROR("Get or create image REPO failed, repo may already eixist");
    return false;
  }
  return true;
}

bool HvServerPatientDbHandler::IsPatientDirExisted(const std::wstring& patient_dir) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::IsPatientDirExisted");
  return LookUpPatientDir(patient_dir) == PatientDirLookup::kRegistered;
}

PatientDirLookup HvServerPatientDbHandler::LookUpPatientDir(const std::wstring& patient_dir) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::LookUpPatientDir");
  LOG_DEBUG("FindPatientDir SQL: {}.", HvsStatements::FindPatientDirSql());
  // Rows hold paths relative to the archive root, so an absolute path must be rebased the same way
  // before it can match one.
  const std::wstring path = Rebase(patient_dir);
  try {
    soci::session session(database::GetRegisteredPool(database_key_));
    // The counting statements run on whatever session was last given, so each call hands over the
    // one it just borrowed.
    statements_->UseSession(session);
    const int count = statements_->CountPatientDirs(path, repository_.id);
    // More than one matching row also counts as registered.
    return count > 0 ? PatientDirLookup::kRegistered : PatientDirLookup::kNotRegistered;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to find patient dir in DB. Error: {}.", e.what());
    return PatientDirLookup::kFailed;
  }
}

PatientDirLookup HvServerPatientDbHandler::GetRegisteredPatient(const std::wstring& patient_dir,
                                                                database::Patient& patient) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::GetRegisteredPatient");
  const std::wstring path = Rebase(patient_dir);
  try {
    soci::session session(database::GetRegisteredPool(database_key_));
    session << "SELECT P.* FROM patient AS P INNER JOIN patient_dir AS D ON D.patient_id=P.id "
               "WHERE D.path=:path AND D.active=1 AND P.deleted=0 AND P.image_repo_id=:image_repo_id",
        soci::use(path, "path"), soci::use(repository_.id, "image_repo_id"), soci::into(patient);
    // got_data is false when the join finds no live patient, and `patient` is then not to be used.
    return session.got_data() ? PatientDirLookup::kRegistered : PatientDirLookup::kNotRegistered;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to read the patient of {} from DB. Error: {}.", U8(patient_dir), e.what());
    return PatientDirLookup::kFailed;
  }
}

bool HvServerPatientDbHandler::GetHighestPatientId(int64_t& id) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::GetHighestPatientId");
  try {
    soci::session session(database::GetRegisteredPool(database_key_));
    int highest = 0;
    soci::indicator indicator = soci::i_null;
    session << "SELECT MAX(id) FROM patient", soci::into(highest, indicator);
    // MAX over an empty table is NULL, so the indicator is not i_ok and an empty server gives id 0
    // with true.
    id = indicator == soci::i_ok ? highest : 0;
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to read the highest patient id from DB. Error: {}.", e.what());
    return false;
  }
}

bool HvServerPatientDbHandler::IsPatientIdExisted(const std::wstring& dicom_patient_id,
                                                  bool* exists) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::IsPatientIdExisted");
  LOG_DEBUG("FindPatientId SQL: {}.", HvsStatements::FindPatientIdSql());
  *exists = false;
  try {
    soci::session session(database::GetRegisteredPool(database_key_));
    statements_->UseSession(session);
    *exists = statements_->CountPatientIds(dicom_patient_id) > 0;
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Failed to find patient ids in DB. Error: {}.", e.what());
    return false;
  }
}

bool HvServerPatientDbHandler::UniquifyPatientId(database::Patient& patient) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::UniquifyPatientId");
  const std::string old_id = U8(patient.dicom_patient_id);
  // Starts true so that an empty id is never kept: it skips the check and goes straight to
  // drawing.
  bool exists = true;
  if (!patient.dicom_patient_id.empty()) {
    if (!IsPatientIdExisted(patient.dicom_patient_id, &exists)) return false;
    if (!exists) return true;
  }
  std::wstring candidate = base::GenerateShortIdW();
  if (!IsPatientIdExisted(candidate, &exists)) return false;
  // Ends only when a drawn id is free or a check fails; the record is written after the loop, so a
  // failure returns with it unchanged.
  while (exists) {
    LOG_DEBUG("Patient id is existed: {}.", U8(candidate));
    candidate = base::GenerateShortIdW();
    if (!IsPatientIdExisted(candidate, &exists)) return false;
  }
  patient.dicom_patient_id = candidate;
  LOG_DEBUG("Uniquify patient id from {} to {}.", old_id, U8(candidate));
  return true;
}

int HvServerPatientDbHandler::Create(database::Patient& patient,
                                     const std::wstring& patient_dir) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::Create");
  // Cleared on each call, so CreateFailedOnServer speaks only of this call's inserts.
  create_failed_on_server_ = false;
  // Before the borrow below: the check borrows the pool's only session
  // itself, and would wait for ever while this method holds it.
  if (!UniquifyPatientId(patient)) {
    LOG_ERROR("Check patient id failed, patient not created. patient_dir:{}.", U8(patient_dir));
    return database::DatabaseError;
  }
  try {
    soci::session session(database::GetRegisteredPool(database_key_));
    // Rolls back on every way out without the commit.
    soci::transaction transaction(session);
    int new_id = 0;
    // Both inserts get this session, so they run inside the transaction instead of borrowing the
    // pool's only connection a second time.
    if (!CreatePatient(session, patient, &new_id)) {
      LOG_ERROR("Create patient failed.");
      return database::CreatePatientFailed;
    }
    if (!CreatePatientDir(session, new_id, patient_dir)) {
      LOG_ERROR("Create patient dir failed.");
      return database::CreatePatientFailed;
    }
    // A commit that throws is caught below and reported as DatabaseError, with nothing stored.
    transaction.commit();
    return database::Ok;
  } catch (const std::exception& e) {
    LOG_ERROR("Create patient and patient dir failed. Error: {}.", e.what());
    return database::DatabaseError;
  }
}

bool HvServerPatientDbHandler::CreateFailedOnServer() {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::CreateFailedOnServer");
  return create_failed_on_server_;
}

void HvServerPatientDbHandler::InsertFailed(const char* what, const std::exception& error) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::InsertFailed");
  LOG_ERROR("{} failed. Error: {}.", what, error.what());
  // Written on every failed insert: a failure of the record sets it back to false, one of the
  // server or machine sets it true.
  create_failed_on_server_ = database::IsServerFailure(error);
}

bool HvServerPatientDbHandler::CreatePatient(soci::session& session, database::Patient& patient,
                                             int* new_id) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::CreatePatient");
  // The directory lookups join on the patient's image_repo_id, so a patient created without this
  // repository's id would never be found through its folder.
  patient.image_repo_id = repository_.id;
  // An empty photo stays empty rather than being rebased into a bare placeholder path.
  if (!patient.photo.empty()) patient.photo = Rebase(patient.photo);
  try {
    statements_->UseSession(session);
    // This runs the prepared insert and gives back the new row's id; no id means the insert
    // returned no row.
    const boost::optional<int> id = statements_->InsertPatient(patient);
    if (id) {
      *new_id = *id;
      return true;
    }
    LOG_ERROR("CreatePatient failed, affected_rows = 0");
    return false;
  } catch (const std::exception& e) {
    InsertFailed("Create patient", e);
    return false;
  }
}

bool HvServerPatientDbHandler::CreatePatientDir(soci::session& session, int patient_id,
                                                const std::wstring& patient_dir) {
  kes::TrackMethodLog trace("kes::HvServerPatientDbHandler::CreatePatientDir");
  database::PatientDir dir;
  dir.path = Rebase(patient_dir);
  // Active, because every lookup here matches only rows with active=1.
  dir.active = 1;
  dir.patient_id = patient_id;
  try {
    statements_->UseSession(session);
    if (statements_->InsertPatientDir(dir)) return true;
    LOG_ERROR("CreatePatientDir failed, affected_rows = 0");
    return false;
  } catch (const std::exception& e) {
    InsertFailed("Create patient dir", e);
    return false;
  }
}

std::wstring HvServerPatientDbHandler::Rebase(const std::wstring& path) const {
  // The archive root part of the path is replaced by the repository placeholder, which keeps
  // stored paths independent of where the archive is mounted.
  return base::RebasePath(path, repository_.path, database::kImageRepoPlaceholder);
}

}  // namespace kes
