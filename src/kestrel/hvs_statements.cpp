// soci keeps a NULL optional as an indicator beside a base value that it
// never reads, and g++ takes the copies of that unset value for reads of
// uninitialised memory where soci's templates are defined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "kestrel/hvs_statements.h"

#include <exception>
#include <vector>

#include <soci/boost-optional.h>
#include <soci/soci.h>

#include "database/image_repo_dao.h"
#include "database/patient_conversion.h"

namespace kes {

namespace {

std::string BuildPatientInsertSql() {
  // Every column but `id`, which the server assigns; the record's `rivo`
  // is the column `dpms`.
  const std::vector<std::string> columns = {
      "dicom_patient_id", "image_repo_id", "dpms",         "ssn",
      "last_name",        "first_name",    "middle_name",  "prefix_name",
      "suffix_name",      "first_name_ideogram", "last_name_ideogram", "sex",
      "birth_date",       "pregnancy_status", "address",   "town",
      "postal_code",      "cell_phone",    "home_phone",   "work_phone",
      "comments",         "email",         "photo",        "deleted",
      "create_time",      "update_time",   "delete_time"};
  return database::BuildInsertSql("patient", columns, true);
}

std::string BuildPatientDirInsertSql() {
  return database::BuildInsertSql("patient_dir", {"path", "active", "patient_id"}, false);
}

// Runs a prepared statement; one that threw is dropped so that the next
// use prepares it afresh.
template <typename Run>
auto RunOrDrop(std::unique_ptr<soci::statement>& statement, Run run) -> decltype(run()) {
  try {
    return run();
  } catch (...) {
    statement.reset();
    throw;
  }
}

}  // namespace

// The statements and the variables bound to them, at fixed addresses for as
// long as the statements live. Members are destroyed in reverse order, so
// the statements go before their variables.
struct HvsStatements::Bound {
  int count = 0;
  std::wstring path;
  int image_repo_id = 0;
  std::wstring dicom_patient_id;
  database::Patient patient;
  boost::optional<int> new_id;
  database::PatientDir dir;

  std::unique_ptr<soci::statement> find_dir;
  std::unique_ptr<soci::statement> find_id;
  std::unique_ptr<soci::statement> insert_patient;
  std::unique_ptr<soci::statement> insert_dir;
};

const std::string& HvsStatements::FindPatientDirSql() {
  static const std::string sql =
      "SELECT COUNT(*) FROM patient_dir AS D INNER JOIN patient AS P ON D.patient_id=P.id "
      "WHERE D.path=:path AND D.active=1 AND P.image_repo_id=:image_repo_id";
  return sql;
}

const std::string& HvsStatements::FindPatientIdSql() {
  static const std::string sql =
      "SELECT COUNT(*) FROM patient WHERE dicom_patient_id=:dicom_patient_id AND deleted=0";
  return sql;
}

const std::string& HvsStatements::PatientInsertSql() {
  static const std::string sql = BuildPatientInsertSql();
  return sql;
}

const std::string& HvsStatements::PatientDirInsertSql() {
  static const std::string sql = BuildPatientDirInsertSql();
  return sql;
}

HvsStatements::HvsStatements() : bound_(std::make_unique<Bound>()) {}

HvsStatements::~HvsStatements() = default;

void HvsStatements::UseSession(soci::session& session) {
  session_ = &session;
  if (session.get_backend() == backend_) return;
  bound_ = std::make_unique<Bound>();
  backend_ = session.get_backend();
}

int HvsStatements::CountPatientDirs(const std::wstring& path, int image_repo_id) {
  Bound& b = *bound_;
  if (!b.find_dir) {
    b.find_dir = std::make_unique<soci::statement>(
        (session_->prepare << FindPatientDirSql(), soci::into(b.count),
         soci::use(b.path, "path"), soci::use(b.image_repo_id, "image_repo_id")));
  }
  b.path = path;
  b.image_repo_id = image_repo_id;
  b.count = 0;
  RunOrDrop(b.find_dir, [&b] { return b.find_dir->execute(true); });
  return b.count;
}

int HvsStatements::CountPatientIds(const std::wstring& dicom_patient_id) {
  Bound& b = *bound_;
  if (!b.find_id) {
    b.find_id = std::make_unique<soci::statement>(
        (session_->prepare << FindPatientIdSql(), soci::into(b.count),
         soci::use(b.dicom_patient_id, "dicom_patient_id")));
  }
  b.dicom_patient_id = dicom_patient_id;
  b.count = 0;
  RunOrDrop(b.find_id, [&b] { return b.find_id->execute(true); });
  return b.count;
}

boost::optional<int> HvsStatements::InsertPatient(const database::Patient& patient) {
  Bound& b = *bound_;
  if (!b.insert_patient) {
    b.insert_patient = std::make_unique<soci::statement>(
        (session_->prepare << PatientInsertSql(), soci::use(b.patient), soci::into(b.new_id)));
  }
  b.patient = patient;
  b.new_id.reset();
  const bool got_data =
      RunOrDrop(b.insert_patient, [&b] { return b.insert_patient->execute(true); });
  if (!got_data) return boost::none;
  return b.new_id;
}

bool HvsStatements::InsertPatientDir(const database::PatientDir& dir) {
  Bound& b = *bound_;
  if (!b.insert_dir) {
    b.insert_dir = std::make_unique<soci::statement>(
        (session_->prepare << PatientDirInsertSql(), soci::use(b.dir)));
  }
  b.dir = dir;
  return RunOrDrop(b.insert_dir, [&b] { return b.insert_dir->execute(true); });
}

}  // namespace kes
